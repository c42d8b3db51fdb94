#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace cmdline {

// A program's command line as a table: one row per option, each with its help
// line and the step that stores its value. Reads the line with
// QCommandLineParser, so the help text is Qt's; the program checks its
// positional arguments, then stores the options in the table's order, the
// first bad value ending the run with its message.
class OptionTable {
public:
    enum class Outcome { Run, ShowHelp, ShowVersion, Error };

    // Takes one option's value; returns the error text, empty when the value is good.
    using Store = std::function<QString(const QString &value)>;

    struct Row {
        QStringList names;
        QString description;
        QString valueName; // empty: a switch, stored (with an empty value) only when given
        QString defaultValue; // stored when the option is not given; empty: nothing is stored then
        Store store;
        // An old spelling kept working, not listed in the help text.
        bool hiddenFromHelp = false;
        // Given more than once, every value is stored, in the order given;
        // otherwise only the last counts.
        bool repeatable = false;
    };

    // `versionNames`: the names of the version switch, listed first after help.
    OptionTable(const QString &description, const QStringList &versionNames, QList<Row> rows);

    void addPositional(const QString &name, const QString &description);

    // Reads the command line (program name first): an unknown option or a
    // missing value is an error, help and version come before anything else.
    Outcome parse(const QStringList &arguments);
    QStringList positionalArguments() const { return parser_.positionalArguments(); }

    // Stores every given option and every default, row by row; Error at the first bad value.
    Outcome store();

    QString helpText() const { return parser_.helpText(); }
    QString errorText() const { return error_; }

private:
    QCommandLineParser parser_;
    QCommandLineOption version_;
    QList<Row> rows_;
    QList<QCommandLineOption> options_;
    QString error_;
};

// The reader of one program's command line: after parse(), the help text
// and, on Error, the message the program prints.
class OptionsReader {
public:
    using Outcome = OptionTable::Outcome;

    QString errorText() const { return error_; }
    QString helpText() const { return help_; }

protected:
    Outcome failed(const QString &error)
    {
        error_ = error;
        return Outcome::Error;
    }

    QString error_;
    QString help_;
};

} // namespace cmdline
