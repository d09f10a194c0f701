/* Built as strict C99: proves zol.h is valid C and that bool, wchar_t paths and handles
 * cross the boundary as a C host passes them. */
#include "capiFromC.h"

#include <math.h>
#include <string.h>

#include "zol.h"

#define CHECK(condition)                                                                       \
    do {                                                                                       \
        if (!(condition)) return #condition;                                                   \
    } while (0)

enum { frameCount = 400, rate = 11025 };

static void putLe(unsigned char* out, unsigned long value, int bytes) {
    int i;
    for (i = 0; i < bytes; ++i) out[i] = (unsigned char)(value >> (8 * i));
}

/* An 8-bit mono PCM WAVE image of frameCount loud frames. */
static unsigned int buildWave(unsigned char* image) {
    unsigned int i;
    memcpy(image, "RIFF", 4);
    putLe(image + 4, 36 + frameCount, 4);
    memcpy(image + 8, "WAVEfmt ", 8);
    putLe(image + 16, 16, 4);
    putLe(image + 20, 1, 2);
    putLe(image + 22, 1, 2);
    putLe(image + 24, rate, 4);
    putLe(image + 28, rate, 4);
    putLe(image + 32, 1, 2);
    putLe(image + 34, 8, 2);
    memcpy(image + 36, "data", 4);
    putLe(image + 40, frameCount, 4);
    for (i = 0; i < frameCount; ++i) image[44 + i] = (unsigned char)(i % 2 ? 250 : 6);
    return 44 + frameCount;
}

static const char* runWith(zolSpeaker* speaker, zolRenderDriver* renderer, zolSound* sound) {
    unsigned char image[44 + frameCount];
    unsigned char block[256];
    const unsigned int size = buildWave(image);
    zolChannel* channel;
    int number;
    size_t i;
    bool changed = false;
    zolEvent event;

    CHECK(zolSpeaker_setBuses(speaker, ZOL_BUS_LIMIT + 1) == ZOL_ERROR_BAD_VALUE);
    CHECK(zolSpeaker_setBuses(speaker, 2) == ZOL_OK && zolSpeaker_getBuses(speaker) == 2);
    CHECK(zolSpeaker_openDriver(speaker, zolRenderDriver_driver(renderer), 22050, 8, false, 0, 2) == ZOL_OK);
    CHECK(zolSpeaker_setBuses(speaker, 1) == ZOL_ERROR_ALREADY_OPEN);
    CHECK(zolSpeaker_setBusReverb(speaker, 1, 1.0f, 0.5f) == ZOL_OK);
    CHECK(zolSpeaker_setBusEcho(speaker, 2, 0.1f, 0.3f, 0.2f) == ZOL_OK);
    CHECK(zolSpeaker_setBusPlain(speaker, 2) == ZOL_OK);
    CHECK(zolSpeaker_setBusGain(speaker, 1, (float)NAN) == ZOL_ERROR_BAD_VALUE);
    CHECK(zolSpeaker_setBusGain(speaker, 3, 1.0f) == ZOL_ERROR_BAD_VALUE);
    CHECK(zolSpeaker_setBusGain(speaker, 1, 0.5f) == ZOL_OK);
    CHECK(zolSpeaker_setBusDucking(speaker, 2, 1, 0.5f, 0.01f, 0.1f) == ZOL_OK);
    {
        const zolFilter lowpass = {ZOL_FILTER_LOWPASS, 1000.0f, 0.7071f, 1.0f, 1.0f};
        const zolFilter aboveNyquist = {ZOL_FILTER_LOWPASS, 11000.0f, 0.7071f, 1.0f, 1.0f};
        const zolFilter none = {ZOL_FILTER_NONE, 0.0f, 0.0f, 0.0f, 0.0f};
        CHECK(zolSpeaker_setBusFilter(speaker, 1, &lowpass) == ZOL_OK);
        CHECK(zolSpeaker_setBusFilter(speaker, 1, &aboveNyquist) == ZOL_ERROR_BAD_VALUE);
        CHECK(zolSpeaker_setBusFilter(speaker, 3, &lowpass) == ZOL_ERROR_BAD_VALUE);
        CHECK(zolSpeaker_setBusFilter(speaker, 1, NULL) == ZOL_ERROR_BAD_VALUE);
        CHECK(zolSpeaker_setBusFilter(speaker, 1, &none) == ZOL_OK);
    }
    zolSpeaker_setLimiter(speaker, true);
    CHECK(zolSpeaker_getLimiter(speaker) == true);
    zolSpeaker_setLimiter(speaker, false);
    CHECK(zolSpeaker_getVolumeSounds(speaker) == 64);
    zolSpeaker_setQuality(speaker, ZOL_QUALITY_BEST | 0x100u);
    CHECK(zolSpeaker_getQuality(speaker) == ZOL_QUALITY_BEST);
    zolSpeaker_setQuality(speaker, 0);
    zolSpeaker_setIdleSuspend(speaker, 250);
    CHECK(zolSpeaker_getIdleSuspend(speaker) == 250);
    zolSpeaker_setIdleSuspend(speaker, 0);
    zolSpeaker_setAudibleVoices(speaker, 64);
    CHECK(zolSpeaker_getAudibleVoices(speaker) == 64);
    zolSpeaker_setAudibleVoices(speaker, 0);

    zolSound_setLoop(sound, true);
    CHECK(zolSound_getLoop(sound) == true);
    zolSound_setLoop(sound, false);
    CHECK(zolSound_getLoop(sound) == false);
    CHECK(zolSound_loaded(sound) == false);

    CHECK(zolSound_loadFile(sound, L"zol-no-such-folder/none.wav") == ZOL_ERROR_NOT_FOUND);
    CHECK(zolSound_loadMemory(sound, image, size, 0) == ZOL_OK);
    CHECK(zolSound_loaded(sound) == true);
    CHECK(zolSound_frames(sound) == frameCount && zolSound_rate(sound) == rate);
    CHECK(zolSound_bits(sound) == 8 && zolSound_channels(sound) == 1);
    CHECK(zolSound_formatTag(sound) == 1 && zolSound_fileBits(sound) == 8 && zolSound_blockAlign(sound) == 1);
    CHECK(zolSound_framesPerBlock(sound) == 1 && zolSound_dataOffset(sound) == 44 && zolSound_dataSize(sound) == frameCount);
    CHECK(zolSound_coefficientPairs(sound) == 0 && zolSound_coefficient(sound, 0, 0) == 0);
    CHECK(strcmp(zolSound_encodingName(sound), "PCM") == 0 && zolSound_refusal(sound) == NULL);
    CHECK(zolSound_fileChannels(sound) == 1 && zolSound_fileRate(sound) == rate);
    zolSound_setLoopRegion(sound, 2, 5);
    CHECK(zolSound_getLoopStart(sound) == 2 && zolSound_getLoopEnd(sound) == 5);
    zolSound_setLoopRegion(sound, 2, frameCount + 1); /* past the data: cleared */
    CHECK(zolSound_getLoopStart(sound) == 0 && zolSound_getLoopEnd(sound) == frameCount);

    CHECK(strcmp(zolSpeaker_refusal(speaker), "") == 0);
    CHECK(zolSpeaker_playSound(speaker, sound, 2) == ZOL_ERROR_REFUSED);
    CHECK(strcmp(zolSpeaker_refusal(speaker), "channel index out of range") == 0);
    number = zolSpeaker_playSound(speaker, sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED);
    CHECK(number == 0);
    channel = zolSpeaker_channel(speaker, number);
    CHECK(channel != NULL && zolSpeaker_channel(speaker, 2) == NULL);
    CHECK(zolChannel_paused(channel) == true && zolChannel_playing(channel) == false);
    zolChannel_resume(channel);
    CHECK(zolChannel_playing(channel) == true);
    CHECK(zolChannel_send(channel, 1, (float)INFINITY, true) == ZOL_ERROR_BAD_VALUE);
    CHECK(zolChannel_send(channel, 1, 0.5f, true) == ZOL_OK);
    CHECK(zolChannel_sendBus(channel) == 1 && zolChannel_sendLevel(channel) == 0.5f);
    CHECK(zolSpeaker_playingSoundInstance(speaker, sound) == 1);

    CHECK(zolRenderDriver_render(renderer, block, (int)sizeof block) == ZOL_OK);
    for (i = 0; i < sizeof block; ++i) changed = changed || block[i] != 128;
    CHECK(changed);
    CHECK(zolRenderDriver_render(renderer, block, 7) == ZOL_ERROR_INVALID);
    zolSpeaker_suspend(speaker);
    CHECK(zolRenderDriver_render(renderer, block, (int)sizeof block) == 1);
    zolSpeaker_resume(speaker);

    zolChannel_stop(channel);
    CHECK(zolChannel_playing(channel) == false && zolChannel_paused(channel) == false);
    CHECK(zolSpeaker_nextEvent(speaker, &event) == false); /* seen by the next block */
    CHECK(zolRenderDriver_render(renderer, block, (int)sizeof block) == ZOL_OK);
    CHECK(zolSpeaker_nextEvent(speaker, &event) == true);
    CHECK(event.channel == number && event.reason == ZOL_EVENT_STOPPED && event.dropped == 0);
    CHECK(event.sound == sound && event.music == NULL);
    CHECK(event.playbackId != 0 && event.playbackId == zolChannel_playbackId(channel));
    CHECK(zolSpeaker_nextEvent(speaker, &event) == false && zolSpeaker_droppedEvents(speaker) == 0);
    CHECK(zolSpeaker_eventHandle(speaker) != -1);
    CHECK(zolSpeaker_waitEvent(speaker, &event, 1) == false);
    CHECK(zolSpeaker_playSound(speaker, sound, 1) == 1);
    zolSpeaker_stopSounds(speaker); /* a host's command reports at once: no sleep */
    CHECK(zolSpeaker_waitEvent(speaker, &event, 10000) == true && event.reason == ZOL_EVENT_GROUP_STOPPED);
    zolSpeaker_stopSoundsWithRamp(speaker, 5);
    zolSpeaker_fadeSounds(speaker, 64, 0);
    zolSpeaker_fadeMusics(speaker, 64, 0);
    number = zolSpeaker_playSound(speaker, sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_STEAL);
    CHECK(number == 0);
    zolChannel_fadeTo(channel, 10, 0);
    CHECK(zolChannel_getVolume(channel) == 10);
    zolChannel_stopAfter(channel, 0);
    CHECK(zolChannel_playing(channel) == false);
    CHECK(zolRenderDriver_render(renderer, block, (int)sizeof block) == ZOL_OK);
    CHECK(zolSpeaker_nextEvent(speaker, &event) == true && event.reason == ZOL_EVENT_FADED);
    zolSound_setPriority(sound, 300);
    CHECK(zolSound_getPriority(sound) == 255);
    CHECK(zolSpeaker_close(speaker) == ZOL_OK);
    CHECK(zolRenderDriver_render(renderer, block, (int)sizeof block) == ZOL_ERROR_NOT_OPEN);
    CHECK(strcmp(zolUtility_resultText(ZOL_OK), "success") == 0);
    return NULL;
}

/* A device driver is made and asked from C; opening it needs a device, which the C++ tests do. */
static const char* deviceDriver(void) {
    zolWinMM* device = zolWinMM_create(NULL, 10);
    if (!device) return "out of memory";
    CHECK(zolWinMM_blockLength(device) == 10);
    CHECK(zolWinMM_bufferLength(device) == 0);
    CHECK(zolWinMM_refusal(device)[0] == '\0');
    CHECK(zolWinMM_driver(device) != NULL);
    zolWinMM_destroy(device);
    return NULL;
}

/* Every listed device has a name and a description; past the end there is none. */
static const char* deviceList(void) {
    zolDeviceList* list = zolDeviceList_create();
    unsigned int i;
    if (!list) return "out of memory";
    for (i = 0; i < zolDeviceList_count(list); ++i) {
        CHECK(zolDeviceList_name(list, i) != NULL && zolDeviceList_name(list, i)[0] != '\0');
        CHECK(zolDeviceList_description(list, i) != NULL);
    }
    CHECK(zolDeviceList_name(list, i) == NULL && zolDeviceList_description(list, i) == NULL);
    zolDeviceList_destroy(list);
    zolDeviceList_destroy(NULL);
    return NULL;
}

const char* capiCheckFromC(void) {
    zolSpeaker* speaker = zolSpeaker_create();
    zolRenderDriver* renderer = zolRenderDriver_create();
    zolSound* sound = zolSound_create();
    const char* failure = "out of memory";
    if (speaker && renderer && sound) failure = runWith(speaker, renderer, sound);
    if (!failure) failure = deviceDriver();
    if (!failure) failure = deviceList();
    zolSpeaker_destroy(speaker);
    zolSound_destroy(sound);
    zolRenderDriver_destroy(renderer);
    return failure;
}
