#pragma once

#include "simunit.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <array>
#include <cstdint>

// The I/O module of a simulated unit: answers state reads (0x82, sub-codes 1 outputs and
// 2 inputs) with its input and output bits, and output sets (0x86, sub-code 0x0F) with
// an echo, carrying the seconds of a pulse when one is configured for the output.
// Written from the message formats, not with the tool's codecs.
struct SimIoModule {
    SimUnit &unit;
    std::uint16_t inputs = 0; // bit i: input i + 1
    std::uint8_t outputs = 0; // bit i: output i + 1
    int inputCount = 16;
    int outputCount = 8;
    std::array<std::uint32_t, 8> pulseSeconds{}; // echo of "on" carries it when > 0
    bool echo = true;
    QElapsedTimer clock;
    QList<qint64> inputReadTimes; // ms since the module was installed
    QList<qint64> outputSetTimes;

    explicit SimIoModule(SimUnit &u) : unit(u) {
        clock.start();
        unit.setFrameRule(0x82, [this](const QByteArray &f) { return states(f); });
        unit.setFrameRule(0x86, [this](const QByteArray &f) { return outputSet(f); });
    }

    static QByteArray bits(std::uint32_t value, int count) {
        QByteArray b;
        for (int i = 0; i < (count + 7) / 8; ++i)
            b.append(char((value >> (8 * i)) & 0xFF)); // point i is bit i mod 8 of byte i div 8
        return b;
    }

    QByteArray states(const QByteArray &f) {
        // 68 82 00 01 sub CRC
        if (f.size() < 7)
            return {};
        const std::uint8_t sub = std::uint8_t(f.at(4));
        QByteArray payload;
        payload.append(char(sub));
        payload.append('\0'); // reserved
        if (sub == 2) {
            inputReadTimes.append(clock.elapsed());
            payload.append(char(inputCount));
            payload.append(bits(inputs, inputCount));
        } else if (sub == 1) {
            payload.append(char(outputCount));
            payload.append(bits(outputs, outputCount));
        } else {
            return {};
        }
        return SimUnit::frame(0x02, payload);
    }

    QByteArray outputSet(const QByteArray &f) {
        // 68 86 00 03 0F ch v CRC
        if (f.size() < 9 || std::uint8_t(f.at(4)) != 0x0F)
            return {};
        outputSetTimes.append(clock.elapsed());
        const int ch = std::uint8_t(f.at(5));
        const bool on = f.at(6) != 0;
        if (ch < 8) {
            if (on)
                outputs |= std::uint8_t(1u << ch);
            else
                outputs &= std::uint8_t(~(1u << ch));
        }
        if (!echo)
            return {};
        QByteArray payload;
        payload.append(char(0x0F));
        payload.append(char(ch));
        payload.append(char(on ? 1 : 0));
        if (on && ch < 8 && pulseSeconds[ch] > 0) {
            const std::uint32_t s = pulseSeconds[ch]; // high byte first
            payload.append(char(s >> 24));
            payload.append(char(s >> 16));
            payload.append(char(s >> 8));
            payload.append(char(s));
        }
        return SimUnit::frame(0x06, payload);
    }
};
