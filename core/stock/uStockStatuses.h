#pragma once

// Handling-unit statuses the stock services test and set.
constexpr int kIdle = 1053;      // a unit at rest
constexpr int kAvailable = 1070; // a line free to allocate
