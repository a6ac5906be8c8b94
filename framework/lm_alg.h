// The module's door: the process entry and the signal handshake that exchanges the host's
// interface pointer for the algorithm object.
//
//   host -> module  signal 3: word 1 = the host's ProgAPI*
//   module -> host  signal 3: word 1 = the algorithm seen as ZVAlgorithm
//   host -> module  signal 4: destroy the algorithm; answered with signal 4
//
// Word 0 is the signal number; a word that carries a pointer is pointer-sized (a 32-bit word on
// the target). After the exchange the host calls the algorithm directly on its own thread.
#pragma once

#include "ZVAlgorithm.h"
#include "platform/ose/ose.h"

constexpr SIGSELECT SIG_ALGO_HANDSHAKE = 3;
constexpr SIGSELECT SIG_ALGO_DESTRUCT = 4;

struct AlgoHandshakeRequest {
    SIGSELECT sigNo;  // SIG_ALGO_HANDSHAKE
    ProgAPI* pProgAPI;
};

struct AlgoHandshakeReply {
    SIGSELECT sigNo;  // SIG_ALGO_HANDSHAKE
    ZVAlgorithm* pAlgorithm;
};

struct AlgoDestructSignal {
    SIGSELECT sigNo;  // SIG_ALGO_DESTRUCT
};

union SIGNAL {
    SIGSELECT sigNo;
    AlgoHandshakeRequest handshakeRequest;
    AlgoHandshakeReply handshakeReply;
    AlgoDestructSignal destruct;
};

// OSE entry of the module's one process: runs LmAlgInit and stops the process should it return.
extern "C" void lm_alg_main(void);

// Builds the algorithm with AlgoCreate, completes the handshake and then serves signal 4 forever.
void LmAlgInit();

// LmAlgInit with the factory given: the same handshake and loop around any algorithm object.
void LmAlgRun(ZVAlgorithm* (*create)());
