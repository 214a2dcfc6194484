// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's encoding on Linux and the other POSIX systems: the player's locale's, read
// from the C library, and converted to and from with its iconv.
#include "systemconsole.h"
#include "systemconsole_p.h"

#include <QByteArray>

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <string>

namespace lork {

namespace {

// The encoding of the player's locale, or an empty string where it is UTF-8 or plain
// ASCII. Qt has not started yet to set the locale up, so it is read here. Under the C
// locale, whose encoding is plain ASCII, text stays UTF-8, as Qt itself then takes it, and
// as nearly every terminal shows it.
std::string localeEncoding()
{
    std::setlocale(LC_CTYPE, "");
    const char *name = nl_langinfo(CODESET);
    const std::string codeset = name ? name : "";
    if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968")
        return {};
    return codeset;
}

// bytes from one encoding to another; a character the target has no way to write is
// written as near as it has it, or as a question mark. Returns false where the system
// knows neither encoding.
bool converted(const QByteArray &bytes, const std::string &from, const std::string &to,
               QByteArray &out)
{
    const iconv_t converter = iconv_open((to + "//TRANSLIT").c_str(), from.c_str());
    if (converter == iconv_t(-1))
        return false;
    out = QByteArray(bytes.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *at = out.data();
    size_t outLeft = size_t(out.size());
    const bool fromUtf8 = from == "UTF-8";
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &at, &outLeft) != size_t(-1))
            continue;
        if ((errno != EILSEQ && errno != EINVAL) || outLeft == 0)
            break;
        // A character that cannot be written, or bytes that are no character: a question
        // mark, and on past the character.
        *at++ = '?';
        --outLeft;
        do {
            ++in;
            --inLeft;
        } while (fromUtf8 && inLeft > 0 && (uchar(*in) & 0xC0) == 0x80);
    }
    iconv_close(converter);
    out.truncate(qsizetype(at - out.data()));
    return true;
}

} // namespace

// The text in the encoding of the player's locale.
QByteArray consoleBytes(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string codeset = localeEncoding();
    QByteArray out;
    if (codeset.empty() || !converted(utf8, "UTF-8", codeset, out))
        return utf8;
    return out;
}

QString fromConsoleEncoding(const QByteArray &bytes)
{
    const std::string codeset = localeEncoding();
    QByteArray utf8;
    if (codeset.empty() || !converted(bytes, codeset, "UTF-8", utf8))
        return QString::fromUtf8(bytes);
    return QString::fromUtf8(utf8);
}

} // namespace lork
