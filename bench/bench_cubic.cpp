// Cubic scaler benchmarks.
