// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's words on a terminal, on Linux and the other POSIX systems.
#include "systemconsole.h"

#include <QByteArray>

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <string>
#include <unistd.h>

namespace lork {

namespace {

// The text in the encoding of the player's locale. Qt has not started yet to set the
// locale up, so it is read here. Under the C locale, whose encoding is plain ASCII, the
// text stays UTF-8, as Qt itself then takes it, and as nearly every terminal shows it;
// in an encoding that lacks a letter, the letter is written as near as the encoding has it.
QByteArray encoded(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968" || codeset.empty())
        return utf8;
    const iconv_t converter = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
    if (converter == iconv_t(-1))
        return utf8;
    QByteArray out(utf8.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char *to = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &to, &outLeft) != size_t(-1))
            continue;
        if (errno != EILSEQ || outLeft == 0)
            break;
        // A character the encoding has no way to write: a question mark, and on.
        *to++ = '?';
        --outLeft;
        do {
            ++in;
            --inLeft;
        } while (inLeft > 0 && (uchar(*in) & 0xC0) == 0x80);
    }
    iconv_close(converter);
    out.truncate(qsizetype(to - out.data()));
    return out;
}

} // namespace

void tellOnConsole(const QString &text, ConsoleStream stream)
{
    const int fd = stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    const QByteArray bytes = encoded(text);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // a closed output: nobody is there to read it
        done += written;
    }
}

} // namespace lork
