// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: a reader such as Orca registers with the AT-SPI registry, on the accessibility
// bus, for the events it wants to hear. The desktop's flag that switches accessibility on
// (org.a11y.Status.IsEnabled) stays on after the reader has gone, and the flag that says a
// screen reader is switched on (ScreenReaderEnabled) is set by the desktop's own switch and
// not by a reader started by hand, so neither says whether one listens; the registry does.
#include "screenreaders.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>

namespace lork {

namespace {

// Long enough for a loaded desktop, short enough that a bus that does not answer holds a
// box back no longer than a reader's wait would.
constexpr int kAnswerMs = 1000;

std::optional<QDBusMessage> ask(QDBusConnection &bus, const QString &service, const QString &path,
                                const QString &interface, const QString &method)
{
    QDBusMessage question = QDBusMessage::createMethodCall(service, path, interface, method);
    // A desktop without an accessibility bus is not made to start one.
    question.setAutoStartService(false);
    QDBusMessage answer = bus.call(question, QDBus::Block, kAnswerMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    return answer;
}

} // namespace

std::optional<bool> screenReaderListens()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return std::nullopt;
    const std::optional<QDBusMessage> where =
        ask(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (!where)
        return std::nullopt;
    const QString address = where->arguments().constFirst().toString();
    if (address.isEmpty())
        return std::nullopt;
    // Connected once, then kept under this name for the next question.
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("lork-atspi"));
    if (!bus.isConnected())
        return std::nullopt;
    const std::optional<QDBusMessage> events =
        ask(bus, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("GetRegisteredEvents"));
    if (!events)
        return std::nullopt;
    // An array of (bus name, event); the game's own connection is no listener.
    const QVariant list = events->arguments().constFirst();
    if (!list.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument registered = list.value<QDBusArgument>();
    registered.beginArray();
    bool listened = false;
    while (!registered.atEnd()) {
        QString listener;
        QString event;
        registered.beginStructure();
        registered >> listener >> event;
        registered.endStructure();
        if (listener != bus.baseService() && listener != session.baseService())
            listened = true;
    }
    registered.endArray();
    return listened;
}

} // namespace lork
