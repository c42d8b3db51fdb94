/*
 * One pass over the text, led by the cursor next_, notes the byte offset where each value and key
 * begins, under its joined path; line and column are worked out only when asked for. scanValue()
 * hands objects and arrays on to functions that call it again with a longer path. Each of them
 * starts on its token's first byte and leaves next_ just past the token, and the callers skip the
 * space between.
 */
#include "km40ctl/JsonSourceMap.h"

#include <algorithm>

namespace km40ctl {

TextPosition textPosition(const QByteArray &text, qsizetype offset)
{
    TextPosition position;
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    for (qsizetype i = 0; i < offset; ++i) {
        // In "a\nbé," the comma is byte 5 and stands at 2:3: the line feed sets the column to 1,
        // "b" and the first byte of "é" add one each, and its second byte adds nothing.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++position.line;
            position.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++position.column; // a character's first byte, not a continuation
        }
    }
    return position;
}

JsonSourceMap::JsonSourceMap(const QByteArray &text)
    : text_(text)
{
    skipSpace();
    scanValue({});
}

TextPosition JsonSourceMap::valueAt(const QStringList &path) const
{
    return at(values_.value(keyOf(path), 0));
}

TextPosition JsonSourceMap::keyAt(const QStringList &path) const
{
    const auto key = keys_.constFind(keyOf(path));
    return key != keys_.cend() ? at(*key) : valueAt(path);
}

void JsonSourceMap::skipSpace()
{
    while (next_ < text_.size()
           && (text_[next_] == ' ' || text_[next_] == '\t' || text_[next_] == '\n' || text_[next_] == '\r'))
        ++next_;
}

void JsonSourceMap::scanValue(const QStringList &path)
{
    // A later insert replaces an earlier one, so the path of a key held twice leads to its last
    // value.
    values_.insert(keyOf(path), next_);
    if (next_ >= text_.size())
        return;
    switch (text_[next_]) {
    case '{':
        scanObject(path);
        return;
    case '[':
        scanArray(path);
        return;
    case '"':
        scanString();
        return;
    default:
        // A number, true, false or null: up to the next delimiter.
        while (next_ < text_.size() && !QByteArrayView(",]} \t\r\n").contains(text_[next_]))
            ++next_;
        return;
    }
}

void JsonSourceMap::scanObject(const QStringList &path)
{
    ++next_; // {
    skipSpace();
    QStringList seen;
    while (next_ < text_.size() && text_[next_] != '}') {
        const qsizetype keyStart = next_;
        const QString key = scanString();
        const QStringList member = path + QStringList{key};
        if (seen.contains(key) && duplicate_.isEmpty())
            duplicate_ = member;
        seen << key;
        // A key's first place is kept, except for the member in duplicate_, whose entry moves on:
        // in {"a":1,"a":2} keyAt() gives column 8, not 2.
        if (!keys_.contains(keyOf(member)) || duplicate_ == member)
            keys_.insert(keyOf(member), keyStart);
        skipSpace();
        ++next_; // :
        skipSpace();
        scanValue(member);
        skipSpace();
        if (next_ < text_.size() && text_[next_] == ',') {
            ++next_;
            skipSpace();
        }
    }
    ++next_; // }
}

void JsonSourceMap::scanArray(const QStringList &path)
{
    ++next_; // [
    skipSpace();
    for (int index = 0; next_ < text_.size() && text_[next_] != ']'; ++index) {
        scanValue(path + QStringList{QString::number(index)});
        skipSpace();
        if (next_ < text_.size() && text_[next_] == ',') {
            ++next_;
            skipSpace();
        }
    }
    ++next_; // ]
}

QString JsonSourceMap::scanString()
{
    // The text is valid JSON: the string runs to the first quote that no
    // backslash escapes. Escapes are decoded so that keys compare as parsed.
    ++next_; // "
    QByteArray utf8;
    QString decoded;
    const auto flush = [&] {
        decoded += QString::fromUtf8(utf8);
        utf8.clear();
    };
    while (next_ < text_.size() && text_[next_] != '"') {
        const char c = text_[next_++];
        if (c != '\\' || next_ >= text_.size()) {
            utf8 += c;
            continue;
        }
        const char escaped = text_[next_++];
        switch (escaped) {
        case 'b':
            utf8 += '\b';
            break;
        case 'f':
            utf8 += '\f';
            break;
        case 'n':
            utf8 += '\n';
            break;
        case 'r':
            utf8 += '\r';
            break;
        case 't':
            utf8 += '\t';
            break;
        case 'u':
            flush();
            // Each escape gives one UTF-16 unit; a surrogate pair comes as two escapes, and their
            // units, added in turn, form the character.
            decoded += QChar(char16_t(text_.mid(next_, 4).toUShort(nullptr, 16)));
            next_ += 4;
            break;
        default: // " \ /
            utf8 += escaped;
            break;
        }
    }
    ++next_; // "
    flush();
    return decoded;
}

} // namespace km40ctl
