// The earlier sparse LU, kept for tests only: same entry store, line table
// and calls as the solver's, in a namespace of its own.
#pragma once

#include <span>

#include "solver/matx10/matx10.h"

namespace hydran::matx10_reference {

void matx_analyse(FactorStore& store, LineTable& lines, int n, float& factor_status,
                  float& pivot_threshold);
void matx_refill(FactorStore& store, const LineTable& lines, int n, std::span<float> w,
                 MatxRowProvider row_provider);
void matx_refactor(FactorStore& store, LineTable& lines, int n, float& factor_status);
void matx_solve(const FactorStore& store, const LineTable& lines, int n, std::span<float> w,
                std::span<float> x, int& solve_mode);
int matx_factor_entries(const LineTable& lines, int n);

}  // namespace hydran::matx10_reference
