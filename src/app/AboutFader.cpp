/*
 * Steps the About box's opacity through fade-in, hold and fade-out; each phase ends by stopping
 * its own timer and, where needed, starting the next.
 */
#include "AboutFader.h"

void AboutFader::start(Timer timer) {
    // Once closed, no timer can be started again.
    if (!m_closed)
        m_running[timer] = true;
}

void AboutFader::tick(Timer timer) {
    if (m_closed || !m_running[timer])
        return;
    switch (timer) {
    case FadeIn:
        m_fadeInCount += OpacityStep;
        if (m_fadeInCount < 255) {
            m_opacity = m_fadeInCount;
        } else {
            m_opacity = 255;
            stop(FadeIn);
            if (m_selfClosing)
                start(Hold);
        }
        break;
    case Hold:
        if (++m_holdCount >= HoldTicks) {
            stop(Hold);
            start(FadeOut);
        }
        break;
    case FadeOut:
        m_fadeOutCount -= OpacityStep;
        // The last step gives 63 - 64 = -1, so the opacity is set to 0 instead of the count.
        if (m_fadeOutCount > 0) {
            m_opacity = m_fadeOutCount;
        } else {
            m_opacity = 0;
            // Closing ends every timer: nothing may touch a closed window.
            m_running.fill(false);
            m_closed = true;
        }
        break;
    }
}

void AboutFader::leftPress() {
    if (!m_selfClosing)
        start(FadeOut);
}
