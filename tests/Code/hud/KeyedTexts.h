/*
 * Swaps the given key and text pairs into the main text table and puts the previous table back on
 * destruction. The table is static and shared, so objects that overlap must end in reverse order
 * of creation.
 */
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/hud/TextTable.h"

// The main text table made of the given key and text pairs for as long as the object lives.
class KeyedTexts {
public:
    explicit KeyedTexts(const std::vector<std::pair<std::string, std::string>>& texts)
    {
        for (const auto& [key, text] : texts)
            wide.emplace_back(text.begin(), text.end());
        for (size_t i = 0; i < texts.size(); ++i) {
            // The terminating zero goes in before data() is taken, because a later push_back could
            // move the buffer and leave the row's pointer dangling.
            wide[i].push_back(0);
            rows.push_back(CTextKeyRow{wide[i].data(), NameKeyUpperCase(texts[i].first.c_str())});
        }
        std::sort(rows.begin(), rows.end(), [](const CTextKeyRow& a, const CTextKeyRow& b) { return a.hash < b.hash; });
        savedRows = CTextTable::mainRows;
        savedCount = CTextTable::mainRowCount;
        CTextTable::mainRows = rows.data();
        CTextTable::mainRowCount = static_cast<uint32_t>(rows.size());
    }
    ~KeyedTexts()
    {
        CTextTable::mainRows = savedRows;
        CTextTable::mainRowCount = savedCount;
    }
    KeyedTexts(const KeyedTexts&) = delete;
    KeyedTexts& operator=(const KeyedTexts&) = delete;

    std::vector<std::vector<uint16_t>> wide;
    std::vector<CTextKeyRow> rows;
    CTextKeyRow* savedRows = nullptr;
    uint32_t savedCount = 0;
};
