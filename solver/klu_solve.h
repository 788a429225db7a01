// The LU factors of a large trial system in double precision, kept by
// SuiteSparse's KLU: the ordering (block triangular form, then a
// fill-reducing order of each block) is found once for a pattern of open
// lines, and the trials that keep the pattern refactorise on the stored
// pivots. The cost of all three steps follows the fill of the network, where
// the program's own solver grows much faster than that on networks of
// thousands of loops.
//
// The system is given as the trial assembly holds it: compressed rows,
// numbered from 1 (row i has the entries row_start[i] .. row_start[i+1]-1,
// with columns 1..n). A build without KLU has the same interface, with
// available() false and every call failing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace hydran {

class KluFactors {
public:
    KluFactors();
    ~KluFactors();
    KluFactors(KluFactors&&) noexcept;
    KluFactors& operator=(KluFactors&&) noexcept;
    KluFactors(const KluFactors&) = delete;
    KluFactors& operator=(const KluFactors&) = delete;

    // Whether this build has KLU.
    static bool available();

    // Orders the pattern of the n-row system and factorises its values with
    // pivots chosen for them. False when the system is singular or the
    // factors do not fit memory; nothing is then held.
    bool analyse(int n, std::span<const int32_t> row_start, std::span<const int32_t> column,
                 std::span<const float> value);
    // Whether the held ordering is that of this system's pattern.
    bool holds_pattern(int n, std::span<const int32_t> row_start, std::span<const int32_t> column) const;
    // New values on the held pattern, factorised on the stored pivots. False
    // when a pivot vanished or the factor is too ill-conditioned to trust;
    // factor() then chooses new pivots.
    bool refactor(std::span<const float> value);
    // New values on the held ordering with pivots chosen for them. False
    // when the system is singular.
    bool factor(std::span<const float> value);
    // Solves A x = b on the current factors: b (n values, x[0] for column 1)
    // is replaced by x.
    bool solve(std::span<double> b);

    // Entries of L and U and of the blocks off the diagonal (0 when nothing
    // is held).
    int factor_entries() const;

    // Bytes the last analyse() or factor() failed to have from the system
    // (its estimate of the factors), or 0 when it did not fail for memory.
    std::size_t memory_needed() const { return memory_needed_; }

private:
    struct Factors;
    std::unique_ptr<Factors> factors_;
    std::size_t memory_needed_ = 0;
};

}  // namespace hydran
