// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchfolder.h"

#include <QDir>
#include <QFile>

#include <sys/vfs.h>

namespace lork {

namespace {

// The few file systems worth telling apart here, by the magic numbers of linux/magic.h.
constexpr long kTmpfs = 0x01021994;
// This value needs a 64-bit long to stay positive; the comparisons with f_type rely on that.
constexpr long kRamfs = 0x858458f6;

struct KnownFileSystem {
    long magic;
    const char *name;
};

constexpr KnownFileSystem kKnown[] = {
    {0xef53, "ext2/3/4"},     {0x58465342, "xfs"},      {0x9123683e, "btrfs"},
    {kTmpfs, "tmpfs"},        {kRamfs, "ramfs"},        {0x794c7630, "overlayfs"},
    {0x6969, "nfs"},          {0x2fc12fc1, "zfs"},      {0xf2f52010, "f2fs"},
};

} // namespace

// QTemporaryDir replaces the XXXXXX to make a new folder and removes it with its contents on
// destruction. Each failed step records its reason and returns, so m_error stays empty only when
// the folder and both pictures are in place.
BenchFolder::BenchFolder(const QString &base, const QString &picturesFolder)
    : m_dir(QDir(base).filePath(QStringLiteral("lork-bench-XXXXXX")))
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a folder below %1: %2").arg(base, m_dir.errorString());
        return;
    }
    if (!QDir(m_dir.path()).mkpath(QStringLiteral("pict"))) {
        m_error = QStringLiteral("cannot make %1/pict").arg(m_dir.path());
        return;
    }
    for (const QString &name : {QStringLiteral("kol1.bmp"), QStringLiteral("kol2.bmp")}) {
        const QString from = QDir(picturesFolder).filePath(name);
        // QFile::copy does not overwrite, which is no obstacle in a folder just made.
        if (!QFile::copy(from, m_dir.filePath(QStringLiteral("pict/") + name))) {
            m_error = QStringLiteral("cannot copy %1").arg(from);
            return;
        }
    }
}

QString BenchFolder::fileSystem() const
{
    struct statfs info {};
    if (::statfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
        return QStringLiteral("unknown");
    for (const KnownFileSystem &known : kKnown) {
        if (static_cast<long>(info.f_type) == known.magic)
            return QLatin1String(known.name);
    }
    // A type not in the table is given as its number in hexadecimal, so 4660 would read "0x1234".
    return QStringLiteral("0x%1").arg(static_cast<unsigned long>(info.f_type), 0, 16);
}

// Only tmpfs and ramfs count as memory. A failed statfs also gives false, so false does not prove
// that the folder is on a disk.
bool BenchFolder::inMemory() const
{
    struct statfs info {};
    if (::statfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
        return false;
    const long type = static_cast<long>(info.f_type);
    return type == kTmpfs || type == kRamfs;
}

} // namespace lork
