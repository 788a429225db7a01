// Placeholder until the sparse solver is built.
