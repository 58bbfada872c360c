#pragma once

#include <QCoroTask>

#include <chrono>

// Whether the internet can be reached: a TCP connection to 1.1.1.1 port 443 that opens within the limit (it is
// closed at once). Any failure or the limit answers false; never throws.
QCoro::Task<bool> isInternetReachable(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
