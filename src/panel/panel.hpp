#pragma once
// Rectangle and text helpers, key caps and buttons, the control panel and the about box.
#include <cstdint>
#include <string>

#include "shell/layout.hpp"

void SetRect(Rect& rect, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void DrawFrame(const Rect& rect);  // leaves the colour at 1
void ClearRect(const Rect& rect);  // leaves the colour and the fill at 0
void WriteCentered(std::int16_t y, const std::string& text);
void DrawKeyCap(std::int16_t x, std::int16_t y, const std::string& key, const std::string& label);
void DrawButton(std::int16_t x, std::int16_t y, const std::string& key, const std::string& caption);
// The record button, under the view, with this caption: the one place it stands.
void DrawRecordButton(const std::string& caption);
void DrawStartRecordButton();
void DrawRecordBlank();
void DrawPlayBackButton();
void DrawPlayBackBlank();
void DrawControlPanel();

void ShowAbout();

// The about box's lines, top to bottom.
extern const char* const AboutLines[5];
