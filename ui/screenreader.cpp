// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenreader.h"

#include "screenreaders.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtGlobal>

namespace lork {

namespace {

constexpr char kHidden[] = "lorkHiddenFromScreenReaders";

class HiddenCaption : public QAccessibleWidget
{
public:
    explicit HiddenCaption(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    {
    }

    // A control that is not showing is skipped by screen readers, as a hidden one is.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface *hiddenCaptions(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property(kHidden).toBool())
        return new HiddenCaption(static_cast<QWidget *>(object));
    return nullptr;
}

class NamedApplication : public QAccessibleApplication
{
public:
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return kApplicationName;
        case QAccessible::Description:
            // Qt's is the program's path, which a reader would spell out sign by sign.
            return QString();
        default:
            return QAccessibleApplication::text(t);
        }
    }
};

QAccessibleInterface *namedApplication(const QString &, QObject *object)
{
    if (object && object == QCoreApplication::instance())
        return new NamedApplication;
    return nullptr;
}

// Set where a reader may listen that Qt does not count (holdBoxesForSentences).
bool alwaysHeld = false;

// Since the last sentence was sent; not valid while none is waiting to be taken.
QElapsedTimer &lastAnnouncement()
{
    static QElapsedTimer sent;
    return sent;
}

} // namespace

void hideFromScreenReaders(QWidget *caption)
{
    static const bool installed = [] {
        QAccessible::installFactory(hiddenCaptions);
        return true;
    }();
    (void)installed;
    caption->setProperty(kHidden, true);
    // A reader that was already listening has been told of the caption as it was made.
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(caption);
    if (told && !dynamic_cast<HiddenCaption *>(told))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
    if (auto *label = qobject_cast<QLabel *>(caption); label && label->accessibleName().isEmpty())
        label->setAccessibleName(label->text());
}

void nameTheApplicationForScreenReaders()
{
    static const bool installed = [] {
        QAccessible::installFactory(namedApplication);
        return true;
    }();
    (void)installed;
    // One that Qt made before is made again, now with the game's name.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    if (made && !dynamic_cast<NamedApplication *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// The one place that knows which Qt can announce.
void announce(QWidget *source, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(source, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
    // Only a listening reader makes the next box wait for the sentence. In the browser Qt
    // never counts its page as listening, and the page holds every box back.
    if (alwaysHeld || QAccessible::isActive())
        lastAnnouncement().start();
#else
    Q_UNUSED(source);
    Q_UNUSED(text);
#endif
}

void holdBoxesForSentences()
{
    alwaysHeld = true;
}

void waitUntilAnnounced()
{
    QElapsedTimer &sent = lastAnnouncement();
    if (!sent.isValid())
        return;
    const qint64 left = kAnnouncementLeadMs - sent.elapsed();
    sent.invalidate();
    // A reader that has gone since needs no wait. Qt's view is asked first, as it costs
    // nothing; where the system can tell that no reader takes the events (accessibility left
    // on after the reader has gone), the box comes at once too.
    if (left <= 0)
        return;
    if (!alwaysHeld && (!QAccessible::isActive() || !screenReaderListens().value_or(true)))
        return;
    QEventLoop pause;
    QTimer::singleShot(left, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace lork
