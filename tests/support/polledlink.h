#pragma once
// A board link whose one-second poll is run by hand, so tests, benches and
// screenshots drive the simulated board step by step and no keep-alive of
// the real timer comes between their exchanges.

#include "boardlink/tusbdevcommand.h"

#include <QTimerEvent>

class PolledLink : public TUsbDevCommand
{
public:
    PolledLink() { stopTimer(); }
    // On `backend` only, whatever the program chose.
    explicit PolledLink(UsbBackend *backend) : TUsbDevCommand(backend) { stopTimer(); }
    // One tick of the poll: look for a board, or keep the link alive.
    void poll()
    {
        QTimerEvent tick(0);
        timerEvent(&tick);
    }

private:
    void stopTimer()
    {
        if (timerId) {
            killTimer(timerId);
            timerId = 0;
        }
    }
};
