// Bilinear scaler benchmarks.
