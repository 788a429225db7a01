// A build without SuiteSparse's KLU: every system goes to the program's
// own sparse solver, which solves large networks too, only more slowly.
#include "solver/klu_solve.h"

namespace hydran {

struct KluFactors::Factors {};

KluFactors::KluFactors() = default;
KluFactors::~KluFactors() = default;
KluFactors::KluFactors(KluFactors&&) noexcept = default;
KluFactors& KluFactors::operator=(KluFactors&&) noexcept = default;

bool KluFactors::available() { return false; }

bool KluFactors::analyse(int, std::span<const int32_t>, std::span<const int32_t>, std::span<const float>) {
    return false;
}

bool KluFactors::holds_pattern(int, std::span<const int32_t>, std::span<const int32_t>) const { return false; }

bool KluFactors::refactor(std::span<const float>) { return false; }

bool KluFactors::factor(std::span<const float>) { return false; }

bool KluFactors::solve(std::span<double>) { return false; }

int KluFactors::factor_entries() const { return 0; }

}  // namespace hydran
