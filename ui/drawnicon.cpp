// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawnicon.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace lork {

namespace {

class DrawnIconEngine : public QIconEngine
{
public:
    DrawnIconEngine(QList<int> sizes, int largestListed)
        : m_sizes(std::move(sizes))
        , m_largestListed(largestListed)
    {
        std::sort(m_sizes.begin(), m_sizes.end());
    }

    // The picture drawn for the smallest size that fills size, or the largest there is,
    // shrunk to fit where it is larger; a window's icon looks the same in every mode.
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int wanted = std::max(size.width(), size.height());
        if (wanted <= 0 || m_sizes.isEmpty())
            return QPixmap();
        const auto fits = std::lower_bound(m_sizes.cbegin(), m_sizes.cend(), wanted);
        const int drawn = fits == m_sizes.cend() ? m_sizes.last() : *fits;
        QImageReader reader(QStringLiteral(":/icons/lork-%1.png").arg(drawn), "png");
        QImage picture = reader.read();
        if (picture.isNull())
            return QPixmap();
        if (drawn > size.width() || drawn > size.height())
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Kept as read: the X server takes the icon as straight ARGB32, so a conversion to
        // Qt's premultiplied pixels would only be undone again, in a copy.
        return QPixmap::fromImage(std::move(picture), Qt::NoFormatConversion);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        const QSize shown = picture.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                          (rect.height() - shown.height()) / 2),
                                  shown),
                            picture);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        if (m_sizes.isEmpty())
            return QSize();
        const int side = std::min({size.width(), size.height(), m_sizes.last()});
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int size : m_sizes) {
            if (size <= m_largestListed)
                sizes.append(QSize(size, size));
        }
        return sizes;
    }

    QIconEngine *clone() const override { return new DrawnIconEngine(m_sizes, m_largestListed); }
    QString key() const override { return QStringLiteral("lork-drawn"); }

private:
    QList<int> m_sizes;
    int m_largestListed;
};

} // namespace

QIcon drawnIcon(const QList<int> &sizes, int largestListed)
{
    return QIcon(new DrawnIconEngine(sizes, largestListed));
}

} // namespace lork
