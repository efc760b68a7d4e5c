#pragma once

#include "ScreenCast.h"

#include <QVariantMap>

// The desktop portal's ScreenCast interface (org.freedesktop.portal.ScreenCast) over the session
// bus: CreateSession, SelectSources (monitors; the pointer embedded or hidden, as the desktop
// offers it; persist mode 2), Start, OpenPipeWireRemote. The restore token the desktop hands
// out is kept in `tokenFile` and given back next time, so the user is asked once, also across
// restarts of the program. UI thread only.
class ScreenCastPortal final : public ScreenCast {
    Q_OBJECT
public:
    explicit ScreenCastPortal(QString tokenFile, QObject *parent = nullptr);
    ~ScreenCastPortal() override;

    void open(bool withPointer) override;
    void close() override;
    bool isOpen() const override { return m_step == Step::Running; }
    QList<ScreenCastStream> streams() const override { return m_streams; }
    bool pointerEmbedded() const override { return m_pointerEmbedded; }
    int takePipeWireFd() override;

private slots:
    void onResponse(uint code, const QVariantMap &results);
    void onSessionClosed(const QVariantMap &details);

private:
    enum class Step { Idle, CreateSession, SelectSources, Start, Running };
    // Calls a portal method that answers through a Request object's Response signal.
    bool request(const QString &method, QList<QVariant> args, QVariantMap options);
    void unwatchRequest();
    void fail(const QString &message, bool refused = false);
    void selectSources();
    void startCast();
    void finishStart(const QVariantMap &results);
    QString senderPart() const;

    QString m_tokenFile;
    Step m_step = Step::Idle;
    bool m_withPointer = true;
    bool m_pointerEmbedded = false;
    uint m_cursorModes = 0;
    QString m_session;
    QString m_requestPath;
    QList<ScreenCastStream> m_streams;
    int m_fd = -1;
};
