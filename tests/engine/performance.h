// A long scripted performance (notes, volume and tune changes between
// blocks, block sizes from 0 to 4096, several sample rates and
// re-activations), rendered by one flavour of the engine. performance.cpp is
// compiled once per flavour; each copy defines one of the drivers below.
#pragma once

#include <stdint.h>

#include <vector>

struct PerformanceRender {
  std::vector<float> audio;   // every rendered sample, block after block
  std::vector<float> levels;  // engineGetParameter(Level) after each block
  uint64_t blocks = 0;
};

// Runs the performance from scratch; identical calls give identical renders.
void runPerformanceFunctionFlavour(PerformanceRender* out);
void runPerformanceClassFlavour(PerformanceRender* out);
