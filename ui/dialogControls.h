// The identifiers of the dialogs' controls: the resource generator writes
// them into the templates, the dialogs find their controls by them, and the
// tests drive the dialogs through them. Pure, for the build machine's
// generator as for the module.
#pragma once

// The about box.
constexpr int idAboutText = 1001;

// The parameters dialog.
constexpr int idZoomIn = 1002;
constexpr int idZoomOut = 1003;
constexpr int idPreviewFrame = 1007;
constexpr int idZoomLabel = 1008;
constexpr int idOptionsGroup = 1009;
constexpr int idAmountLabel = 1010;
constexpr int idAmountEdit = 1011;
constexpr int idAmountSlider = 1012;
constexpr int idWeightLabel = 1016;
constexpr int idWeightEdit = 1017;
constexpr int idWeightSlider = 1018;
constexpr int idThresholdLabel = 1019;
constexpr int idThresholdEdit = 1020;
constexpr int idThresholdSlider = 1021;

