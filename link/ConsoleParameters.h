#pragma once

// The parameters through which meters, meter settings, meter points and the
// transport status travel between the worker side and the windows.
inline constexpr int kParmRegularMeter = 10;
inline constexpr int kParmPeakMeter = 11;
inline constexpr int kParmAverageMeter = 12;
inline constexpr int kParmOverload = 13;
inline constexpr int kParmMeterDecayRate = 14;
inline constexpr int kParmMeterAverageCoefficient = 15;
inline constexpr int kParmPeakHoldTime = 16;
inline constexpr int kParmMeterPointFullChannels = 17;
inline constexpr int kParmMeterPointSimpleChannels = 18;
inline constexpr int kParmMeterPointMaster = 19;
inline constexpr int kParmTransportStatus = 20;

// Console slots and meters per console of the meter parameters.
inline constexpr int kConsoleSlots = 10;
inline constexpr int kMetersPerConsole = 102;

// Registers the parameters 10 to 20 in id order; an id that already exists
// keeps its parameter and values.
void RegisterConsoleParameters();
