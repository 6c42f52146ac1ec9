// Messages on screen: one line for a few seconds in the lower right corner
// that confirms what a key did or what happened (a screenshot saved, a
// player start, a mode, the speed, the overlay hidden, a map loaded). The newest is at the bottom; at
// most kMaxMessages are shown, the oldest giving way.
//
// Time is the frame time handed to UpdateMessages, so a test's manual clock
// drives it. Showing one copies its text into a fixed slot, and drawing
// queues overlay items: neither allocates.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint32_t kMessageMs = 3000;  // how long a message stays
constexpr int kMaxMessages = 4;

void ShowMessage(std::string_view text);
// While held, ShowMessage shows nothing (the overlay is hidden).
void HoldMessages(bool held);
// Ages the messages by ms; those older than kMessageMs go.
void UpdateMessages(uint32_t ms);
// Queues the lines of the messages still shown.
void AddMessageLines();
// The messages shown, oldest first ("" past the last), for tests.
int MessageCount();
std::string_view MessageText(int i);
void ClearMessages();

// Queues one overlay line with a dark shadow under it, so that it reads on
// bright and dark surfaces alike.
void AddShadowedText(float x, float y, float scale, float r, float g, float b, const char* text);
