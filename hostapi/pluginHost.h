// The filter plug-in host interface as Windows hosts lay it out.
// Declared here from the interface's published layout; every offset that a
// host depends on is pinned below, for the 32-bit and the 64-bit build.
#pragma once

#include <cstddef>
#include <cstdint>

// Sets down the binary contract between a filter plug-in and its host: selectors, result codes,
// image modes, callback types and the records that both sides read as raw memory. FilterRecord is
// the root; it points to the handle callbacks and to PIDescriptorParameters, which leads on to the
// tables for reading and writing descriptors. FilterRecord and the small geometry records are
// packed to 4 bytes, while the other records keep natural alignment. Nothing here runs: on Windows
// builds the assertions at the end stop the compiler as soon as a pinned field moves.
typedef int16_t OSErr;
// A 16.16 fixed-point number: 72.0 is stored as 72 * 65536 = 4718592.
typedef int32_t Fixed;
typedef uint8_t Boolean;
typedef uint32_t OSType;
typedef uint32_t DescriptorKeyID;
typedef uint32_t DescType;
typedef char* Ptr;
// HandleBlock is left incomplete, so the compiler refuses to dereference a Handle. The bytes
// behind it are reached through the address that lockProc returns.
typedef struct HandleBlock* Handle;
// The tokens are as wide as a pointer, 4 bytes in the 32-bit build and 8 in the 64-bit one.
// Storing one in an int32_t would cut it short in the latter.
typedef intptr_t PIReadDescriptor;
typedef intptr_t PIWriteDescriptor;

// The first character ends up in the highest byte: "long" gives 0x6C6F6E67. The parameter type
// admits just arrays of five chars, that is four characters and the closing zero, so a literal of
// another length does not compile. The casts to uint8_t come before the widening because a
// negative char would otherwise spread its sign bit over the higher bytes.
constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Selectors.
constexpr int16_t filterSelectorAbout = 0;
constexpr int16_t filterSelectorParameters = 1;
constexpr int16_t filterSelectorPrepare = 2;
constexpr int16_t filterSelectorStart = 3;
constexpr int16_t filterSelectorContinue = 4;
constexpr int16_t filterSelectorFinish = 5;

// Result codes.
constexpr OSErr noErr = 0;
// From getIntegerProc: the stored value was of another type and the host
// converted it; the value delivered is valid.
constexpr OSErr coercedParamErr = 2;
// These codes are negative, whereas coercedParamErr above is positive and comes with a usable
// value. A caller of getIntegerProc that accepts noErr alone would throw such a value away.
constexpr OSErr memFullErr = -108;
constexpr OSErr userCanceledErr = -128;
constexpr OSErr errMissingParameter = -1715;
// OSErr has 16 bits, so a code added here must lie between -32768 and 32767.
constexpr OSErr filterBadParameters = -30100;

// Image modes.
constexpr int16_t plugInModeBitmap = 0;
constexpr int16_t plugInModeGrayScale = 1;
constexpr int16_t plugInModeIndexedColor = 2;
constexpr int16_t plugInModeRGBColor = 3;
constexpr int16_t plugInModeCMYKColor = 4;
constexpr int16_t plugInModeHSLColor = 5;
constexpr int16_t plugInModeHSBColor = 6;
constexpr int16_t plugInModeMultichannel = 7;
constexpr int16_t plugInModeDuotone = 8;
constexpr int16_t plugInModeLabColor = 9;
constexpr int16_t plugInModeGray16 = 10;
constexpr int16_t plugInModeRGB48 = 11;

// Play and record modes of the scripting descriptor.
constexpr int16_t plugInDialogDontDisplay = 0;
constexpr int16_t plugInDialogDisplay = 1;
constexpr int16_t plugInDialogSilent = 2;
// Has the same value as plugInDialogDontDisplay, so a bare 0 does not tell which of the two was
// meant, and a switch that names both as cases does not compile.
constexpr int16_t plugInDialogOptional = 0;

constexpr int32_t kSimplePSMask = 0;

#pragma pack(push, 4)

struct Point {
    int16_t v;
    int16_t h;
};

// The order is top, left, bottom, right, so an initialiser written as x before y swaps the axes
// without a warning. With 16-bit fields the record needs just 2-byte alignment, which lets
// filterRect stand at offset 22 directly behind planes at 20 in the 32-bit FilterRecord.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Same order of edges as Rect but with 32-bit fields, for coordinates beyond 32767. The two cannot
// be copied onto each other as memory; each edge has to be converted.
struct VRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

// Six bytes, not a multiple of four. In the 32-bit FilterRecord, background at 30 and foreground
// at 36 end at 42, and two padding bytes follow before maxSpace at 44.
struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

#pragma pack(pop)

// The smaller records keep natural alignment on every architecture.
struct PlatformData {
    // Untyped, so the header compiles without windows.h; code that passes it to the Windows API
    // has to cast it to HWND.
    void* hwnd;
};

struct AboutRecord {
    PlatformData* platformData;
    void* sSPBasic;
    void* plugInRef;
    uint8_t reserved[244];
};

// The callback types name no calling convention, so the compiler's default applies. In a 32-bit
// build that default must match the host's, because a mismatch upsets the stack at the call.
// Handle sizes are signed 32-bit numbers, so a size_t needs a range check before it is passed.
typedef Handle (*NewPIHandleProc)(int32_t size);
typedef void (*DisposePIHandleProc)(Handle h);
typedef int32_t (*GetPIHandleSizeProc)(Handle h);
typedef OSErr (*SetPIHandleSizeProc)(Handle h, int32_t newSize);
// Gives the address of the handle's bytes. The address is to be used until the matching unlockProc
// call and not kept beyond it.
typedef Ptr (*LockPIHandleProc)(Handle h, Boolean moveHigh);
typedef void (*UnlockPIHandleProc)(Handle h);
typedef void (*RecoverSpaceProc)(int32_t size);
typedef void (*DisposeRegularHandleProc)(Handle h);

// A slot is known by its position alone. disposeProc, unlockProc and disposeRegularHandleProc
// share one signature, so exchanging them here would still compile wherever they are called; the
// pinned offsets are what notices it.
struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    NewPIHandleProc newProc;
    DisposePIHandleProc disposeProc;
    GetPIHandleSizeProc getSizeProc;
    SetPIHandleSizeProc setSizeProc;
    LockPIHandleProc lockProc;
    UnlockPIHandleProc unlockProc;
    RecoverSpaceProc recoverSpaceProc;
    DisposeRegularHandleProc disposeRegularHandleProc;
};

// The key array is the host's to write: a host may set each key it delivers
// to 'null' in it.
typedef PIReadDescriptor (*OpenReadDescriptorProc)(Handle descriptor, DescriptorKeyID* keyArray);
typedef OSErr (*CloseReadDescriptorProc)(PIReadDescriptor token);
// Answers with a Boolean, not an OSErr: nonzero means yes here, while from the neighbouring
// callbacks zero is success. Key, type and flags come back through the pointers.
typedef Boolean (*GetKeyProc)(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32_t* flags);
typedef OSErr (*GetIntegerProc)(PIReadDescriptor token, int32_t* value);

// Two 16-bit numbers and 18 pointers. That makes 4 + 18 * 4 = 76 bytes in the 32-bit build; in the
// 64-bit build four padding bytes follow the numbers, giving 8 + 18 * 8 = 152.
struct ReadDescriptorProcs {
    int16_t readDescriptorProcsVersion;
    int16_t numReadDescriptorProcs;
    OpenReadDescriptorProc openReadDescriptorProc;
    CloseReadDescriptorProc closeReadDescriptorProc;
    GetKeyProc getKeyProc;
    GetIntegerProc getIntegerProc;
    // Getters this plug-in never calls; only their presence is tested.
    void* getFloatProc;
    void* getUnitFloatProc;
    void* getBooleanProc;
    void* getTextProc;
    void* getAliasProc;
    void* getEnumeratedProc;
    void* getClassProc;
    void* getSimpleReferenceProc;
    void* getObjectProc;
    void* getCountProc;
    void* getStringProc;
    void* getPinnedIntegerProc;
    void* getPinnedFloatProc;
    void* getPinnedUnitFloatProc;
};

typedef PIWriteDescriptor (*OpenWriteDescriptorProc)(void);
// The finished descriptor appears here and not at opening: openWriteDescriptorProc returns a
// token, the put callbacks take that token, and closing delivers the Handle through newDescriptor.
typedef OSErr (*CloseWriteDescriptorProc)(PIWriteDescriptor token, Handle* newDescriptor);
typedef OSErr (*PutIntegerProc)(PIWriteDescriptor token, DescriptorKeyID key, int32_t value);

// Not a mirror of ReadDescriptorProcs: with no counterpart to getKeyProc, putIntegerProc is the
// third pointer while getIntegerProc is the fourth. There are 16 pointers, hence 4 + 64 = 68 or 8
// + 128 = 136 bytes.
struct WriteDescriptorProcs {
    int16_t writeDescriptorProcsVersion;
    int16_t numWriteDescriptorProcs;
    OpenWriteDescriptorProc openWriteDescriptorProc;
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    PutIntegerProc putIntegerProc;
    void* putFloatProc;
    void* putUnitFloatProc;
    void* putBooleanProc;
    void* putTextProc;
    void* putAliasProc;
    void* putEnumeratedProc;
    void* putClassProc;
    void* putSimpleReferenceProc;
    void* putObjectProc;
    void* putCountProc;
    void* putStringProc;
    void* putScopedClassProc;
    void* putScopedObjectProc;
};

// The three 16-bit fields end at 6, and two padding bytes bring descriptor to offset 8 in both
// builds. The table for writing stands before the one for reading.
struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;
    int16_t recordInfo;
    Handle descriptor;
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};

// Masks form a chain through next. In the 64-bit build the fields end at 28, and the pointer
// alignment rounds the size up to 32.
struct PSPixelMask {
    PSPixelMask* next;
    void* maskData;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t maskDescription;
};

// The three strides let one record describe interleaved as well as planar pixels. Interleaved
// 8-bit RGB has colBytes 3 and planeBytes 1; with separate planes colBytes is 1 and planeBytes is
// the distance between planes.
struct PSPixelMap {
    int32_t version;
    VRect bounds;
    // 32 bits wide, but 16 in FilterRecord, so the mode has to be assigned as a number and not
    // copied as bytes.
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    void* baseAddr;
    PSPixelMask* mat;
    PSPixelMask* masks;
    int32_t maskPhaseRow;
    int32_t maskPhaseCol;
};

typedef Boolean (*TestAbortProc)(void);
typedef void (*ProgressProc)(int32_t done, int32_t total);
typedef OSErr (*AdvanceStateProc)(void);
// The rectangle is given in 32-bit coordinates, and the target as row before column, the reverse
// of the x, y order usual in Windows drawing calls.
typedef OSErr (*DisplayPixelsProc)(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                                   int32_t dstCol, void* platformContext);

#pragma pack(push, 4)

// The order, width and packing of the fields are the contract, so a field must not be inserted,
// removed or widened. The names matter to the plug-in's source alone.
struct FilterRecord {
    int32_t serial;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;
    Point imageSize;
    int16_t planes;
    Rect filterRect;
    RGBColor background;
    RGBColor foreground;
    int32_t maxSpace;
    int32_t bufferSpace;
    Rect inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    Rect outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    Boolean isFloating;
    Boolean haveMask;
    Boolean autoMask;
    // The three flags before it take one byte each, 92 to 94 in the 32-bit build. One padding byte
    // follows, as Rect starts on an even offset.
    Rect maskRect;
    void* maskData;
    int32_t maskRowBytes;
    uint8_t backColor[4];
    uint8_t foreColor[4];
    OSType hostSig;
    void* hostProcs;
    int16_t imageMode;
    Fixed imageHRes;
    Fixed imageVRes;
    Point floatCoord;
    Point wholeSize;
    Fixed monitor[10];
    PlatformData* platformData;
    void* bufferProcs;
    void* resourceProcs;
    void* processEvent;
    DisplayPixelsProc displayPixels;
    HandleProcs* handleProcs;
    Boolean supportsDummyChannels;
    Boolean supportsAlternateLayouts;
    int16_t wantLayout;
    int16_t filterCase;
    int16_t dummyPlaneValue;
    void* premiereHook;
    AdvanceStateProc advanceState;
    Boolean supportsAbsolute;
    Boolean wantsAbsolute;
    void* getPropertyObsolete;
    Boolean cannotUndo;
    Boolean supportsPadding;
    int16_t inputPadding;
    int16_t outputPadding;
    int16_t maskPadding;
    uint8_t samplingSupport;
    uint8_t reservedByte;
    Fixed inputRate;
    Fixed maskRate;
    void* colorServices;
    // From here run nineteen 16-bit counts, offsets 260 to 297 in the 32-bit build, with two
    // padding bytes before inColumnBytes at 300. A twentieth count added at the end of the run
    // would slip into that padding and leave the later pins satisfied.
    int16_t inLayerPlanes;
    int16_t inTransparencyMask;
    int16_t inLayerMasks;
    int16_t inInvertedLayerMasks;
    int16_t inNonLayerPlanes;
    int16_t outLayerPlanes;
    int16_t outTransparencyMask;
    int16_t outLayerMasks;
    int16_t outInvertedLayerMasks;
    int16_t outNonLayerPlanes;
    int16_t absLayerPlanes;
    int16_t absTransparencyMask;
    int16_t absLayerMasks;
    int16_t absInvertedLayerMasks;
    int16_t absNonLayerPlanes;
    int16_t inPreDummyPlanes;
    int16_t inPostDummyPlanes;
    int16_t outPreDummyPlanes;
    int16_t outPostDummyPlanes;
    int32_t inColumnBytes;
    int32_t inPlaneBytes;
    int32_t outColumnBytes;
    int32_t outPlaneBytes;
    void* imageServicesProcs;
    void* propertyProcs;
    int16_t inTileHeight;
    int16_t inTileWidth;
    Point inTileOrigin;
    int16_t absTileHeight;
    int16_t absTileWidth;
    Point absTileOrigin;
    int16_t outTileHeight;
    int16_t outTileWidth;
    Point outTileOrigin;
    int16_t maskTileHeight;
    int16_t maskTileWidth;
    Point maskTileOrigin;
    PIDescriptorParameters* descriptorParameters;
    void* errorString;
    void* channelPortProcs;
    void* documentInfo;
    void* sSPBasic;
    void* plugInRef;
    int32_t depth;
    Handle iccProfileData;
    int32_t iccProfileSize;
    int32_t canUseICCProfiles;
    // Fills the record to its fixed size. The fields end at 396 + 54 = 450 or 500 + 54 = 554, and
    // 4-byte packing rounds these up to 452 and 556.
    uint8_t reserved[54];
};

#pragma pack(pop)

// These records hold no pointers, so their sizes are checked on every platform, not just in the
// Windows builds below.
static_assert(sizeof(Point) == 4 && sizeof(Rect) == 8 && sizeof(VRect) == 16 && sizeof(RGBColor) == 6,
              "geometry records");
static_assert(sizeof(Boolean) == 1, "Boolean is one byte");

#if defined(_WIN32) && !defined(_WIN64)
// A 64-bit Windows compiler defines _WIN32 as well as _WIN64, so the 32-bit branch has to exclude
// the latter; otherwise the 64-bit build would be held to the 32-bit offsets. On other systems
// SOBLEN_PIN_ABI stays undefined and the pins are skipped.
#define SOBLEN_ABI(off32, off64) off32
#define SOBLEN_PIN_ABI 1
#elif defined(_WIN64)
#define SOBLEN_ABI(off32, off64) off64
#define SOBLEN_PIN_ABI 1
#endif

#ifdef SOBLEN_PIN_ABI
// The first number is the offset for the 32-bit build, the second for the 64-bit build. A failure
// names the field, for example "FilterRecord.inData".
#define SOBLEN_PIN(record, field, off32, off64) \
    static_assert(offsetof(record, field) == SOBLEN_ABI(off32, off64), #record "." #field)

SOBLEN_PIN(FilterRecord, serial, 0, 0);
// Offset 4 in the 64-bit build depends on the 4-byte packing. With natural alignment the pointer
// would move to 8 and push the rest of the record along.
SOBLEN_PIN(FilterRecord, abortProc, 4, 4);
SOBLEN_PIN(FilterRecord, progressProc, 8, 12);
SOBLEN_PIN(FilterRecord, parameters, 12, 20);
SOBLEN_PIN(FilterRecord, imageSize, 16, 28);
SOBLEN_PIN(FilterRecord, planes, 20, 32);
SOBLEN_PIN(FilterRecord, filterRect, 22, 34);
SOBLEN_PIN(FilterRecord, background, 30, 42);
SOBLEN_PIN(FilterRecord, foreground, 36, 48);
SOBLEN_PIN(FilterRecord, maxSpace, 44, 56);
SOBLEN_PIN(FilterRecord, bufferSpace, 48, 60);
SOBLEN_PIN(FilterRecord, inRect, 52, 64);
SOBLEN_PIN(FilterRecord, inLoPlane, 60, 72);
SOBLEN_PIN(FilterRecord, inHiPlane, 62, 74);
SOBLEN_PIN(FilterRecord, outRect, 64, 76);
SOBLEN_PIN(FilterRecord, outLoPlane, 72, 84);
SOBLEN_PIN(FilterRecord, outHiPlane, 74, 86);
SOBLEN_PIN(FilterRecord, inData, 76, 88);
SOBLEN_PIN(FilterRecord, inRowBytes, 80, 96);
SOBLEN_PIN(FilterRecord, outData, 84, 100);
SOBLEN_PIN(FilterRecord, outRowBytes, 88, 108);
SOBLEN_PIN(FilterRecord, isFloating, 92, 112);
SOBLEN_PIN(FilterRecord, haveMask, 93, 113);
SOBLEN_PIN(FilterRecord, autoMask, 94, 114);
SOBLEN_PIN(FilterRecord, maskRect, 96, 116);
SOBLEN_PIN(FilterRecord, maskData, 104, 124);
SOBLEN_PIN(FilterRecord, maskRowBytes, 108, 132);
SOBLEN_PIN(FilterRecord, backColor, 112, 136);
SOBLEN_PIN(FilterRecord, foreColor, 116, 140);
SOBLEN_PIN(FilterRecord, hostSig, 120, 144);
SOBLEN_PIN(FilterRecord, hostProcs, 124, 148);
SOBLEN_PIN(FilterRecord, imageMode, 128, 156);
SOBLEN_PIN(FilterRecord, imageHRes, 132, 160);
SOBLEN_PIN(FilterRecord, imageVRes, 136, 164);
SOBLEN_PIN(FilterRecord, floatCoord, 140, 168);
SOBLEN_PIN(FilterRecord, wholeSize, 144, 172);
// Ten 4-byte numbers, so platformData follows 40 bytes later: 148 + 40 = 188 and 176 + 40 = 216.
SOBLEN_PIN(FilterRecord, monitor, 148, 176);
SOBLEN_PIN(FilterRecord, platformData, 188, 216);
SOBLEN_PIN(FilterRecord, bufferProcs, 192, 224);
SOBLEN_PIN(FilterRecord, resourceProcs, 196, 232);
SOBLEN_PIN(FilterRecord, processEvent, 200, 240);
SOBLEN_PIN(FilterRecord, displayPixels, 204, 248);
SOBLEN_PIN(FilterRecord, handleProcs, 208, 256);
SOBLEN_PIN(FilterRecord, supportsDummyChannels, 212, 264);
SOBLEN_PIN(FilterRecord, supportsAlternateLayouts, 213, 265);
SOBLEN_PIN(FilterRecord, wantLayout, 214, 266);
SOBLEN_PIN(FilterRecord, filterCase, 216, 268);
SOBLEN_PIN(FilterRecord, dummyPlaneValue, 218, 270);
SOBLEN_PIN(FilterRecord, premiereHook, 220, 272);
SOBLEN_PIN(FilterRecord, advanceState, 224, 280);
SOBLEN_PIN(FilterRecord, supportsAbsolute, 228, 288);
SOBLEN_PIN(FilterRecord, wantsAbsolute, 229, 289);
SOBLEN_PIN(FilterRecord, getPropertyObsolete, 232, 292);
SOBLEN_PIN(FilterRecord, cannotUndo, 236, 300);
SOBLEN_PIN(FilterRecord, supportsPadding, 237, 301);
SOBLEN_PIN(FilterRecord, inputPadding, 238, 302);
SOBLEN_PIN(FilterRecord, outputPadding, 240, 304);
SOBLEN_PIN(FilterRecord, maskPadding, 242, 306);
SOBLEN_PIN(FilterRecord, samplingSupport, 244, 308);
SOBLEN_PIN(FilterRecord, reservedByte, 245, 309);
SOBLEN_PIN(FilterRecord, inputRate, 248, 312);
SOBLEN_PIN(FilterRecord, maskRate, 252, 316);
SOBLEN_PIN(FilterRecord, colorServices, 256, 320);
SOBLEN_PIN(FilterRecord, inLayerPlanes, 260, 328);
SOBLEN_PIN(FilterRecord, inTransparencyMask, 262, 330);
SOBLEN_PIN(FilterRecord, inLayerMasks, 264, 332);
SOBLEN_PIN(FilterRecord, inInvertedLayerMasks, 266, 334);
SOBLEN_PIN(FilterRecord, inNonLayerPlanes, 268, 336);
SOBLEN_PIN(FilterRecord, outLayerPlanes, 270, 338);
SOBLEN_PIN(FilterRecord, outTransparencyMask, 272, 340);
SOBLEN_PIN(FilterRecord, outLayerMasks, 274, 342);
SOBLEN_PIN(FilterRecord, outInvertedLayerMasks, 276, 344);
SOBLEN_PIN(FilterRecord, outNonLayerPlanes, 278, 346);
SOBLEN_PIN(FilterRecord, absLayerPlanes, 280, 348);
SOBLEN_PIN(FilterRecord, absTransparencyMask, 282, 350);
SOBLEN_PIN(FilterRecord, absLayerMasks, 284, 352);
SOBLEN_PIN(FilterRecord, absInvertedLayerMasks, 286, 354);
SOBLEN_PIN(FilterRecord, absNonLayerPlanes, 288, 356);
SOBLEN_PIN(FilterRecord, inPreDummyPlanes, 290, 358);
SOBLEN_PIN(FilterRecord, inPostDummyPlanes, 292, 360);
SOBLEN_PIN(FilterRecord, outPreDummyPlanes, 294, 362);
SOBLEN_PIN(FilterRecord, outPostDummyPlanes, 296, 364);
SOBLEN_PIN(FilterRecord, inColumnBytes, 300, 368);
SOBLEN_PIN(FilterRecord, inPlaneBytes, 304, 372);
SOBLEN_PIN(FilterRecord, outColumnBytes, 308, 376);
SOBLEN_PIN(FilterRecord, outPlaneBytes, 312, 380);
SOBLEN_PIN(FilterRecord, imageServicesProcs, 316, 384);
SOBLEN_PIN(FilterRecord, propertyProcs, 320, 392);
SOBLEN_PIN(FilterRecord, inTileHeight, 324, 400);
SOBLEN_PIN(FilterRecord, inTileWidth, 326, 402);
SOBLEN_PIN(FilterRecord, inTileOrigin, 328, 404);
SOBLEN_PIN(FilterRecord, absTileHeight, 332, 408);
SOBLEN_PIN(FilterRecord, absTileWidth, 334, 410);
SOBLEN_PIN(FilterRecord, absTileOrigin, 336, 412);
SOBLEN_PIN(FilterRecord, outTileHeight, 340, 416);
SOBLEN_PIN(FilterRecord, outTileWidth, 342, 418);
SOBLEN_PIN(FilterRecord, outTileOrigin, 344, 420);
SOBLEN_PIN(FilterRecord, maskTileHeight, 348, 424);
SOBLEN_PIN(FilterRecord, maskTileWidth, 350, 426);
SOBLEN_PIN(FilterRecord, maskTileOrigin, 352, 428);
SOBLEN_PIN(FilterRecord, descriptorParameters, 356, 432);
SOBLEN_PIN(FilterRecord, errorString, 360, 440);
SOBLEN_PIN(FilterRecord, channelPortProcs, 364, 448);
SOBLEN_PIN(FilterRecord, documentInfo, 368, 456);
SOBLEN_PIN(FilterRecord, sSPBasic, 372, 464);
SOBLEN_PIN(FilterRecord, plugInRef, 376, 472);
SOBLEN_PIN(FilterRecord, depth, 380, 480);
SOBLEN_PIN(FilterRecord, iccProfileData, 384, 484);
SOBLEN_PIN(FilterRecord, iccProfileSize, 388, 492);
SOBLEN_PIN(FilterRecord, canUseICCProfiles, 392, 496);
SOBLEN_PIN(FilterRecord, reserved, 396, 500);
static_assert(sizeof(FilterRecord) == SOBLEN_ABI(452, 556), "FilterRecord size");

SOBLEN_PIN(AboutRecord, platformData, 0, 0);
SOBLEN_PIN(AboutRecord, sSPBasic, 4, 8);
SOBLEN_PIN(AboutRecord, plugInRef, 8, 16);
SOBLEN_PIN(AboutRecord, reserved, 12, 24);
// The 64-bit fields end at 24 + 244 = 268; the record's 8-byte alignment rounds that up to 272.
static_assert(sizeof(AboutRecord) == SOBLEN_ABI(256, 272), "AboutRecord size");

SOBLEN_PIN(HandleProcs, handleProcsVersion, 0, 0);
SOBLEN_PIN(HandleProcs, numHandleProcs, 2, 2);
SOBLEN_PIN(HandleProcs, newProc, 4, 8);
SOBLEN_PIN(HandleProcs, disposeProc, 8, 16);
SOBLEN_PIN(HandleProcs, getSizeProc, 12, 24);
SOBLEN_PIN(HandleProcs, setSizeProc, 16, 32);
SOBLEN_PIN(HandleProcs, lockProc, 20, 40);
SOBLEN_PIN(HandleProcs, unlockProc, 24, 48);
SOBLEN_PIN(HandleProcs, recoverSpaceProc, 28, 56);
SOBLEN_PIN(HandleProcs, disposeRegularHandleProc, 32, 64);

SOBLEN_PIN(PIDescriptorParameters, descriptorParametersVersion, 0, 0);
SOBLEN_PIN(PIDescriptorParameters, playInfo, 2, 2);
SOBLEN_PIN(PIDescriptorParameters, recordInfo, 4, 4);
SOBLEN_PIN(PIDescriptorParameters, descriptor, 8, 8);
SOBLEN_PIN(PIDescriptorParameters, writeDescriptorProcs, 12, 16);
SOBLEN_PIN(PIDescriptorParameters, readDescriptorProcs, 16, 24);

SOBLEN_PIN(ReadDescriptorProcs, readDescriptorProcsVersion, 0, 0);
SOBLEN_PIN(ReadDescriptorProcs, numReadDescriptorProcs, 2, 2);
SOBLEN_PIN(ReadDescriptorProcs, openReadDescriptorProc, 4, 8);
SOBLEN_PIN(ReadDescriptorProcs, closeReadDescriptorProc, 8, 16);
SOBLEN_PIN(ReadDescriptorProcs, getKeyProc, 12, 24);
SOBLEN_PIN(ReadDescriptorProcs, getIntegerProc, 16, 32);
// The getters between getIntegerProc and this last one are not pinned singly. This offset and the
// size below still show it if one of them is dropped or added.
SOBLEN_PIN(ReadDescriptorProcs, getPinnedUnitFloatProc, 72, 144);
static_assert(sizeof(ReadDescriptorProcs) == SOBLEN_ABI(76, 152), "ReadDescriptorProcs size");

SOBLEN_PIN(WriteDescriptorProcs, writeDescriptorProcsVersion, 0, 0);
SOBLEN_PIN(WriteDescriptorProcs, numWriteDescriptorProcs, 2, 2);
SOBLEN_PIN(WriteDescriptorProcs, openWriteDescriptorProc, 4, 8);
SOBLEN_PIN(WriteDescriptorProcs, closeWriteDescriptorProc, 8, 16);
SOBLEN_PIN(WriteDescriptorProcs, putIntegerProc, 12, 24);
SOBLEN_PIN(WriteDescriptorProcs, putScopedObjectProc, 64, 128);
static_assert(sizeof(WriteDescriptorProcs) == SOBLEN_ABI(68, 136), "WriteDescriptorProcs size");

SOBLEN_PIN(PSPixelMap, version, 0, 0);
SOBLEN_PIN(PSPixelMap, bounds, 4, 4);
SOBLEN_PIN(PSPixelMap, imageMode, 20, 20);
SOBLEN_PIN(PSPixelMap, rowBytes, 24, 24);
SOBLEN_PIN(PSPixelMap, colBytes, 28, 28);
SOBLEN_PIN(PSPixelMap, planeBytes, 32, 32);
// Here the 64-bit build has natural alignment: planeBytes ends at 36, and the pointer waits until
// 40.
SOBLEN_PIN(PSPixelMap, baseAddr, 36, 40);
SOBLEN_PIN(PSPixelMap, mat, 40, 48);
SOBLEN_PIN(PSPixelMap, masks, 44, 56);
SOBLEN_PIN(PSPixelMap, maskPhaseRow, 48, 64);
SOBLEN_PIN(PSPixelMap, maskPhaseCol, 52, 68);
static_assert(sizeof(PSPixelMap) == SOBLEN_ABI(56, 72), "PSPixelMap size");

SOBLEN_PIN(PSPixelMask, next, 0, 0);
SOBLEN_PIN(PSPixelMask, maskData, 4, 8);
SOBLEN_PIN(PSPixelMask, rowBytes, 8, 16);
SOBLEN_PIN(PSPixelMask, colBytes, 12, 20);
SOBLEN_PIN(PSPixelMask, maskDescription, 16, 24);
static_assert(sizeof(PSPixelMask) == SOBLEN_ABI(20, 32), "PSPixelMask size");

#undef SOBLEN_PIN
#endif
