#pragma once

// Text into a device in large blocks, for the writers of results (a file of a run, an export).
// A refused write is remembered: the writer stops, and the device's error says why.

#include <QIODevice>
#include <string>
#include <string_view>

struct DeviceSink {
    QIODevice &device;
    std::string block;
    bool failed = false;

    void append(std::string_view text) {
        block.append(text);
        if (block.size() >= (1u << 20))
            flush();
    }
    void flush() {
        if (!failed && !block.empty() &&
            device.write(block.data(), static_cast<qint64>(block.size())) !=
                static_cast<qint64>(block.size()))
            failed = true;
        block.clear();
    }
};
