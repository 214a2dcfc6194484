// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for a screen reader's bridge: while it lives, every accessibility event the
// program sends comes here and is kept, in order.
//
// Qt sends accessibility events only while its platform says a screen reader listens, and
// only the platform's own (private) interface can say so; QAccessible::setActive() merely
// tells observers. Where Qt's platform headers are missing (qt6-base-private-dev), the
// recorder cannot listen, and kCanListen says so.
#pragma once

#if LORK_QT_PLATFORM_HEADERS
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

#include <QAccessible>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class AccessibilityRecorder
{
public:
    struct Event {
        QPointer<QObject> object;
        QString className; // of the object, kept for when it is gone
        QAccessible::Event type;
        QString announced; // the sentence of an announcement
        bool polite = false;
        qint64 at = 0; // milliseconds since the recorder began
    };
    QList<Event> events;
    QElapsedTimer clock;

    // Qt has announcements from 6.8 on.
    static constexpr bool kAnnouncements = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0);

    AccessibilityRecorder()
    {
        s_current = this;
        clock.start();
        m_previous = QAccessible::installUpdateHandler(&AccessibilityRecorder::record);
        m_wasActive = QAccessible::isActive();
        setListening(true);
    }
    ~AccessibilityRecorder()
    {
        setListening(m_wasActive);
        QAccessible::installUpdateHandler(m_previous);
        s_current = nullptr;
    }

    // Whether the recorder can listen in this build, and whether it does.
#if LORK_QT_PLATFORM_HEADERS
    static constexpr bool kCanListen = true;
#else
    static constexpr bool kCanListen = false;
#endif
    static constexpr const char *kWhyNot =
        "Qt's platform headers (qt6-base-private-dev) were missing at the build, so no test can "
        "tell Qt that a screen reader listens";
    bool listening() const { return QAccessible::isActive(); }
    AccessibilityRecorder(const AccessibilityRecorder &) = delete;
    AccessibilityRecorder &operator=(const AccessibilityRecorder &) = delete;

    int count(const QObject *object, QAccessible::Event type) const
    {
        int found = 0;
        for (const Event &event : events)
            found += event.object == object && event.type == type;
        return found;
    }
    QStringList announcements() const
    {
        QStringList said;
        for (const Event &event : events) {
            if (isAnnouncement(event))
                said << event.announced;
        }
        return said;
    }
    static bool isAnnouncement(const Event &event)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        return event.type == QAccessible::Announcement;
#else
        Q_UNUSED(event);
        return false;
#endif
    }

private:
    static void setListening(bool on)
    {
#if LORK_QT_PLATFORM_HEADERS
        if (QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration()) {
            if (QPlatformAccessibility *accessibility = platform->accessibility())
                accessibility->setActive(on);
        }
#else
        Q_UNUSED(on);
#endif
    }

    static void record(QAccessibleEvent *event)
    {
        QObject *object = event->object();
        Event kept{object, object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
                   event->type(), QString(), false};
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (event->type() == QAccessible::Announcement) {
            const auto *announcement = static_cast<QAccessibleAnnouncementEvent *>(event);
            kept.announced = announcement->message();
            kept.polite =
                announcement->politeness() == QAccessible::AnnouncementPoliteness::Polite;
        }
#endif
        if (s_current) {
            kept.at = s_current->clock.elapsed();
            s_current->events.append(kept);
        }
    }

    static inline AccessibilityRecorder *s_current = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
    bool m_wasActive = false;
};
