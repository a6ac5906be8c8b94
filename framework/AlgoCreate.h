// The factory of this device build: the one algorithm object, built from the compiled-in device
// records in the scratch heap.
#pragma once

class ZVAlgorithm;

// The algorithm object seen as ZVAlgorithm, or NULL when none was made. Called once, at start.
ZVAlgorithm* AlgoCreate();
