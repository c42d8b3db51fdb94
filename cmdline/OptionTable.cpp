/*
 * Drives a QCommandLineParser from a list of rows. The constructor registers an option for each
 * row, parse() checks the arguments and picks the outcome, and store() then hands the values to
 * the rows' own store functions, so parse() must come first.
 */
#include "cmdline/OptionTable.h"

namespace cmdline {

namespace {

QCommandLineOption optionOf(const OptionTable::Row &row)
{
    QCommandLineOption option = row.valueName.isEmpty()
        ? QCommandLineOption(row.names, row.description)
        : QCommandLineOption(row.names, row.description, row.valueName, row.defaultValue);
    if (row.hiddenFromHelp)
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

} // namespace

OptionTable::OptionTable(const QString &description, const QStringList &versionNames, QList<Row> rows)
    : version_(versionNames, QStringLiteral("Displays version information."))
    , rows_(std::move(rows))
{
    parser_.setApplicationDescription(description);
    parser_.addHelpOption();
    parser_.addOption(version_);
    for (const Row &row : std::as_const(rows_)) {
        // options_ is filled in row order: store() pairs the two lists by position.
        options_.append(optionOf(row));
        parser_.addOption(options_.constLast());
    }
}

void OptionTable::addPositional(const QString &name, const QString &description)
{
    parser_.addPositionalArgument(name, description);
}

OptionTable::Outcome OptionTable::parse(const QStringList &arguments)
{
    // Unlike process(), the parser's parse() returns on an error instead of ending the program. An
    // unknown option is therefore an error even beside --help.
    if (!parser_.parse(arguments)) {
        error_ = parser_.errorText();
        return Outcome::Error;
    }
    if (parser_.isSet(QStringLiteral("help")) || parser_.isSet(QStringLiteral("help-all")))
        return Outcome::ShowHelp;
    if (parser_.isSet(version_))
        return Outcome::ShowVersion;
    return Outcome::Run;
}

OptionTable::Outcome OptionTable::store()
{
    for (qsizetype k = 0; k < rows_.size(); ++k) {
        const Row &row = rows_.at(k);
        const QCommandLineOption &option = options_.at(k);
        const bool given = parser_.isSet(option);
        // An option left out is skipped unless it has a default, which goes through row.store like
        // a given value.
        if (!given && (row.valueName.isEmpty() || row.defaultValue.isEmpty()))
            continue;
        // Given "1" and then "2", a repeatable option stores both in order, any other only the
        // last.
        const QStringList values = given && row.repeatable && !row.valueName.isEmpty()
            ? parser_.values(option)
            : QStringList{parser_.value(option)};
        for (const QString &value : values) {
            // The first refusal ends the loop; values stored before it stay stored.
            error_ = row.store(value);
            if (!error_.isEmpty())
                return Outcome::Error;
        }
    }
    return Outcome::Run;
}

} // namespace cmdline
