#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace km40ctl {

// A place in a text as an editor shows it: line and column from 1, the
// column counted in characters.
struct TextPosition {
    int line = 1;
    int column = 1;

    // "3:14"
    QString text() const { return QStringLiteral("%1:%2").arg(line).arg(column); }
};

// The position of byte `offset` of a UTF-8 text (QJsonParseError's offset).
TextPosition textPosition(const QByteArray &text, qsizetype offset);

// Where each value of a JSON text stands, so that a value found wrong after
// parsing can be named by its line and column. A value is found by its path
// from the top: the keys of objects and the indexes of arrays ("steps", "2",
// "frames"). The text must be one QJsonDocument has accepted.
class JsonSourceMap {
public:
    explicit JsonSourceMap(const QByteArray &text);

    // Where the value at `path` begins; the text's start when there is none.
    TextPosition valueAt(const QStringList &path) const;
    // Where the key of the member at `path` begins (its opening quote); the
    // value's position for an array item.
    TextPosition keyAt(const QStringList &path) const;

    // The first member whose key its object holds twice, at its second key:
    // QJsonDocument keeps one of the two without a word. Empty when none.
    QStringList duplicateKey() const { return duplicate_; }

private:
    void scanValue(const QStringList &path);
    void scanObject(const QStringList &path);
    void scanArray(const QStringList &path);
    QString scanString();
    void skipSpace();
    TextPosition at(qsizetype offset) const { return textPosition(text_, offset); }
    static QString keyOf(const QStringList &path) { return path.join(QChar(0x1F)); }

    QByteArray text_;
    qsizetype next_ = 0;
    QHash<QString, qsizetype> values_;
    QHash<QString, qsizetype> keys_;
    QStringList duplicate_;
};

} // namespace km40ctl
