// Placeholder until the run sequence is built.
