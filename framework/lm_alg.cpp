#include "framework/lm_alg.h"

#include "framework/AlgoCreate.h"

void LmAlgInit() { LmAlgRun(&AlgoCreate); }

void LmAlgRun(ZVAlgorithm* (*create)()) {
    ZVAlgorithm* alg = create();

    if (alg == nullptr) {
        // A signal 3 sent all the same is taken below as an unknown signal, without reply.
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    } else {
        // Only signal 3: anything else the host sends first stays queued for the loop below.
        static const SIGSELECT handshakeOnly[] = {1, SIG_ALGO_HANDSHAKE};
        union SIGNAL* request = receive(handshakeOnly);
        dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
        alg->ProgApiPtrSet(request->handshakeRequest.pProgAPI);

        union SIGNAL* reply = alloc(sizeof(AlgoHandshakeReply), SIG_ALGO_HANDSHAKE);
        reply->handshakeReply.pAlgorithm = alg;
        send(&reply, sender(&request));
        dbgprintf("LmAlgInit():  Sent ptr to ZVAlgorithm.\n");
        free_buf(&request);
    }

    static const SIGSELECT anySignal[] = {0};
    for (;;) {
        union SIGNAL* sig = receive(anySignal);
        if (sig->sigNo == SIG_ALGO_DESTRUCT) {
            // The host has finished calling the object by now.
            if (alg != nullptr) {
                ZVAlgorithm::AlgorithmDestruct(alg);
                alg = nullptr;
            }
            union SIGNAL* reply = alloc(sizeof(AlgoDestructSignal), SIG_ALGO_DESTRUCT);
            send(&reply, sender(&sig));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        free_buf(&sig);
    }
}
