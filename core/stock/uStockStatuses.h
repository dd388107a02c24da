#pragma once

// Handling-unit statuses the stock services test and set.
constexpr int kIdle = 1053;      // a unit at rest
constexpr int kAvailable = 1070; // a line free to allocate

// Stock line statuses from allocation to despatch.
constexpr int kAllocated = 1100;
constexpr int kPickReady = 1105;
constexpr int kPicking = 1110;
constexpr int kPacking = 1111;
constexpr int kUnderInvestigation = 1112;
constexpr int kPacked = 1300;
constexpr int kChecked = 1305;
constexpr int kConsolidating = 1307;
constexpr int kConsolidated = 1308;
constexpr int kDespatched = 1310;
constexpr int kSealed = 1315;
constexpr int kConfirmed = 1320;

// Order, sales order and order mode statuses.
constexpr int kOrderNew = 1400;
constexpr int kOrderInWork = 1410;
constexpr int kOrderBackOrder = 1420;
constexpr int kOrderClosed = 1450;
constexpr int kSalesOrderOpen = 1460;
constexpr int kSalesOrderClosed = 1470;
constexpr int kOrderBlocked = 1480;

// Allocation task statuses.
constexpr int kTaskCommitted = 8025;
constexpr int kTaskCompleted = 8030;
