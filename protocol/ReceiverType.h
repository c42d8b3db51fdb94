#pragma once

#include <QString>

#include <cstdint>

namespace protocol {

// The receiver's type code as its identify reply gives it; 0 until the first
// confirmed identification. It decides which parts of the settings record apply.
class ReceiverType {
public:
    static constexpr std::uint8_t KM40A = 8;
    static constexpr std::uint8_t KM40B = 10;
    static constexpr std::uint8_t KM40C = 20;

    constexpr ReceiverType() = default;
    constexpr explicit ReceiverType(std::uint8_t code)
        : code_(code)
    {}

    constexpr std::uint8_t code() const { return code_; }

    // One of the three models the console knows.
    constexpr bool isKnown() const { return code_ == KM40A || code_ == KM40B || code_ == KM40C; }

    // The KM40B alone carries the options of the second settings byte.
    constexpr bool hasOptionsByte() const { return code_ == KM40B; }

    // The KM40A and KM40C report the Тарвел and arming indication bits at connect.
    constexpr bool reportsIndicationBits() const { return code_ == KM40A || code_ == KM40C; }

    // "Приемник KM40A" and so on, or "Тип не определен" for any other code.
    QString modelText() const;

    friend constexpr bool operator==(ReceiverType, ReceiverType) = default;

private:
    std::uint8_t code_ = 0;
};

} // namespace protocol
