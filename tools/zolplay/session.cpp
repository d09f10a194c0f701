#include "session.hpp"

#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDOUT_FILENO 1
#else
#include <unistd.h>
#endif

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "info.hpp"
#include "meter_driver.hpp"
#include "status.hpp"
#include "wav_writer.hpp"
#include "zol.hpp"

namespace {

const uint64_t never = std::numeric_limits<uint64_t>::max();
// --reverb's bus, and its damping: a room whose highs die away somewhat sooner than its body.
const unsigned int reverbBus = 1;
const float reverbDamping = 0.3f;
const unsigned int renderChunkFrames = 4096;

volatile sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }

// A started track and the output frames (from the session's start) at which it changes.
struct Voice {
    Track* track;
    zolChannel* channel;
    int number;            // the channel's number, for a module's next pass
    unsigned int playbackId; // what the speaker's end event for this playback carries
    uint64_t endFrame;     // where its last pass ends (a module's: its current pass); never for endless playback
    uint64_t loopOffFrame; // once the last pass has begun, looping goes off
    unsigned int passesLeft; // a module's passes after the current one
    bool ended;              // the speaker reported the current playback's end
    bool done;
};

// A playback just started on channel number, whose last pass ends at endFrame (never: endless).
Voice startedVoice(zolSpeaker& speaker, Track& track, int number, uint64_t endFrame) {
    Voice voice;
    voice.track = &track;
    voice.channel = speaker.channel(number);
    voice.number = number;
    voice.playbackId = voice.channel->playbackId();
    voice.endFrame = endFrame;
    voice.loopOffFrame = never;
    voice.passesLeft = 0;
    voice.ended = false;
    voice.done = false;
    return voice;
}

// Output frames that P passes over a sound take: the mixer steps a 24.8 cursor by
// frequency x 256 / rate per output frame and ends once it reaches passes x frames x 256.
uint64_t framesForPasses(uint64_t passes, const zolSound& sound, unsigned int rate) {
    const uint64_t step = static_cast<uint64_t>(sound.frequency()) * 256 / rate;
    if (step == 0) return never;
    const uint64_t cursorEnd = passes * sound.frames() * 256;
    return (cursorEnd + step - 1) / step;
}

// Output frames of passes over a module's song, each from its start to where a once-playback ends.
uint64_t framesForPasses(uint64_t passes, const zolMusic& music, unsigned int rate) {
    return passes * music.duration(rate);
}

// The same for a stream, whose ring the mixer steps through as a sound's data: the whole file
// once and its loop (the file's loop points) once more for each further pass.
// It plays at frequency, its channel's (--speed and --frequency set it).
uint64_t framesForPasses(uint64_t passes, const zolStream& stream, unsigned int frequency, unsigned int rate) {
    const uint64_t step = static_cast<uint64_t>(frequency) * 256 / rate;
    if (step == 0 || stream.length() == zolStream::unknownLength || passes == 0) return never;
    const uint64_t frames = stream.length() + (passes - 1) * (stream.loopEnd() - stream.loopStart());
    return (frames * 256 + step - 1) / step;
}

uint64_t framesForPasses(uint64_t passes, const Track& track, unsigned int rate) {
    return track.music ? framesForPasses(passes, *track.music, rate)
         : track.stream ? framesForPasses(passes, *track.stream, track.stream->rate(), rate)
                        : framesForPasses(passes, *track.sound, rate);
}

// Loops 0 plays a module on for ever, looping at its restart order; else each pass plays once.
unsigned int musicFlags(long loops) {
    return ZOL_PLAY_REPLAY | (loops == 0 ? 0u : static_cast<unsigned int>(ZOL_PLAY_ONCE));
}

zolWinMM* openDevice(const PlayOptions& options) {
    const char* name = options.hasDevice ? options.device.c_str() : nullptr;
    if (options.blockMs < 0) return new zolWinMM(name);
    return new zolWinMM(name, static_cast<unsigned int>(options.blockMs));
}

class Session {
public:
    Session(const PlayOptions& opts, std::vector<Track>& list)
        : options(opts), tracks(list), rendering(!opts.out.empty()),
          device(rendering ? nullptr : openDevice(opts)),
          meter(rendering ? static_cast<zolDriver&>(renderer) : *device),
          status(!rendering && isatty(STDOUT_FILENO)) {}

    int run();

private:
    bool prepareSound(Track& track);
    int openOutput();
    bool startTrack(Track& track);
    bool startMusic(Track& track);
    bool startStream(Track& track);
    bool nextPass(Voice& voice);
    // With --reverb, sends the playback just started on channel number to the reverb bus.
    void sendToReverb(int number);
    // What sounds after the last playback has ended: the reverb's tail, the limiter's
    // look-ahead, in frames; playTail plays it out from playedFrames on.
    uint64_t tailFrames() const;
    bool tailFollows() const { return tailFrames() != 0; }
    bool playTail();
    bool advance(uint64_t until, bool last);
    uint64_t now() const { return rendering ? renderedFrames : meter.framesMixed(); }
    void updateVoices();
    void noteEnded(const zolEvent& event);
    double totalSeconds() const;
    void drawStatus();
    int latencyMs() const;
    int finish(int exitCode);

    const PlayOptions& options;
    std::vector<Track>& tracks;
    const bool rendering;
    zolRenderDriver renderer;
    std::unique_ptr<zolWinMM> device;
    MeterDriver meter;
    zolSpeaker speaker;
    WavWriter wav;
    StatusLine status;
    std::vector<Voice> voices;
    std::vector<unsigned char> block;
    unsigned int frameBytes = 0;
    uint64_t renderedFrames = 0;
    uint64_t playedFrames = 0; // mixed until the last sound ended
    uint64_t limitFrame = never;
    bool wavFailed = false;
};

int Session::openOutput() {
    const unsigned int outputChannels = options.mono ? 1 : 2;
    frameBytes = outputChannels * (options.bits == 8 ? 1 : 2);
    if (options.seconds > 0) limitFrame = static_cast<uint64_t>(options.seconds * options.rate + 0.5);

    unsigned int musicCount = 0;
    for (const Track& track : tracks)
        if (track.music || track.stream) ++musicCount;
    if (options.bufferMs >= 0) {
        const int result = speaker.bufferLength(static_cast<int>(options.bufferMs));
        if (result != ZOL_OK) {
            reportFailure("--buffer", nullptr, result);
            return 1;
        }
    }
    speaker.buses(options.reverb > 0 ? 1 : 0);
    speaker.limiter(options.limiter);
    speaker.quality(options.resampler == "sinc"     ? ZOL_QUALITY_SINC
                    : options.resampler == "linear" ? ZOL_QUALITY_BEST
                                                    : 0);
    const int result = speaker.open(&meter, static_cast<unsigned int>(options.rate),
                                    static_cast<unsigned int>(options.bits), !options.mono, musicCount,
                                    static_cast<unsigned int>(options.channels));
    if (result != ZOL_OK) {
        const std::string what = rendering ? "render output"
                                 : options.hasDevice ? "device " + options.device : "default device";
        // The device says why it refused; an invalid format says so there too.
        const char* refusal = rendering ? "" : device->refusal();
        reportFailure(what, "cannot open the speaker", result, *refusal ? refusal : nullptr);
        return 1;
    }
    speaker.distanceModel(options.distanceModel);
    // The pause stops the mixing, and with it zolplay's clock: it comes only once everything
    // has ended (past its end frame), so no wait of the session is for a frame it stops short of.
    if (options.idleSuspendMs > 0) speaker.idleSuspend(static_cast<unsigned int>(options.idleSuspendMs));
    if (options.reverb > 0) speaker.busReverb(reverbBus, static_cast<float>(options.reverb), reverbDamping);
    if (rendering) {
        block.resize(static_cast<size_t>(renderChunkFrames) * frameBytes);
        if (!wav.open(options.out, static_cast<unsigned int>(options.rate), options.bits == 8 ? 8 : 16,
                      outputChannels)) {
            fprintf(stderr, "zolplay: %s: cannot create the file: %s\n", options.out.c_str(), strerror(errno));
            return 1;
        }
    } else if (!options.hasDevice && device->onNullDevice()) {
        status.message("no sound card found: playing on the null device, which keeps time silently");
    }
    return 0;
}

// The command line's playback settings go into the sound before anything opens: a sound whose
// cursor would never move (0 Hz, or too slow for a step at this output rate) holds one frame
// for ever, live or into a file, so it is refused unless --seconds bounds it.
bool Session::prepareSound(Track& track) {
    if (track.music || track.stream) return true;
    zolSound& sound = *track.sound;
    if (options.volume >= 0) sound.volume(static_cast<unsigned int>(options.volume));
    if (options.pan >= 0) sound.pan(static_cast<unsigned int>(options.pan));
    if (options.speed >= 0) sound.speed(static_cast<unsigned int>(options.speed));
    if (options.frequency >= 0) sound.frequency(static_cast<unsigned int>(options.frequency));
    sound.loop(options.loops != 1);
    if (options.seconds < 0 && framesForPasses(1, sound, static_cast<unsigned int>(options.rate)) == never) {
        fprintf(stderr, "zolplay: %s: at %u Hz it never ends (see --speed and --frequency): give --seconds S\n",
                track.path.c_str(), sound.frequency());
        return false;
    }
    return true;
}

bool Session::startTrack(Track& track) {
    if (track.music) return startMusic(track);
    if (track.stream) return startStream(track);
    zolSound& sound = *track.sound;
    const unsigned int rate = static_cast<unsigned int>(options.rate);
    const uint64_t length = options.loops == 0 ? never : framesForPasses(options.loops, sound, rate);
    // A placed or filtered sound starts paused, so that its first block already plays where it
    // is and through its filter.
    const bool filtered = options.lowpass >= 0 || options.highpass >= 0;
    const bool paused = options.hasPosition || filtered;
    const int number = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL | (paused ? ZOL_PLAY_PAUSED : 0u));
    if (number >= 0 && paused) {
        zolSoundChannel& channel = *static_cast<zolSoundChannel*>(speaker.channel(number));
        if (options.hasPosition) channel.place(options.place[0], options.place[1], options.place[2]);
        if (filtered) {
            const zolFilter filter = {options.lowpass >= 0 ? ZOL_FILTER_LOWPASS : ZOL_FILTER_HIGHPASS,
                                      static_cast<float>(options.lowpass >= 0 ? options.lowpass : options.highpass),
                                      0.7071f, 1.0f, 1.0f};
            channel.filter(filter);
        }
        channel.resume();
    }
    if (number < 0) {
        const bool poolFull = number == ZOL_ERROR_REFUSED && voices.size() >= options.channels;
        reportFailure(track.path, poolFull ? "cannot start the sound, every sound channel is busy (see --channels)"
                                           : "cannot start the sound", number);
        return false;
    }
    // Read after the start: live, the refill thread may mix a block in between, and a start
    // taken late only moves the loop switch later, never before the wrap it waits for.
    const uint64_t start = now();
    sendToReverb(number);
    Voice voice = startedVoice(speaker, track, number, length == never ? never : start + length);
    // The frame after the last wrap: from then on the sound ends by itself after its last pass.
    if (options.loops > 1 && length != never)
        voice.loopOffFrame = start + framesForPasses(options.loops - 1, sound, rate) + 1;
    voices.push_back(voice);
    status.message("playing %s: %.3f s, %u-bit %s %u Hz, at %u Hz on channel %d", track.path.c_str(),
                   static_cast<double>(sound.frames()) / (sound.rate() ? sound.rate() : 1), sound.bits(),
                   sound.channels() == 2 ? "stereo" : "mono", sound.rate(), sound.frequency(), number);
    return true;
}

bool Session::startMusic(Track& track) {
    zolMusic& music = *track.music;
    const unsigned int rate = static_cast<unsigned int>(options.rate);
    const uint64_t pass = framesForPasses(1, music, rate);
    const int number = speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL | musicFlags(options.loops));
    if (number < 0) {
        reportFailure(track.path, "cannot start the module", number);
        return false;
    }
    sendToReverb(number);
    Voice voice = startedVoice(speaker, track, number, options.loops == 0 ? never : now() + pass);
    voice.passesLeft = options.loops == 0 ? 0 : static_cast<unsigned int>(options.loops - 1);
    if (options.volume >= 0) voice.channel->volume(static_cast<unsigned int>(options.volume));
    if (options.pan >= 0) voice.channel->pan(static_cast<unsigned int>(options.pan));
    voices.push_back(voice);
    status.message("playing %s: %s, %u tracks, %.3f s a pass, on music channel %d", track.path.c_str(),
                   moduleFormat(track.path), music.tracks(), static_cast<double>(pass) / rate, number);
    return true;
}

// A stream goes round its loop (the file's loop points) once for each pass after the first, then
// plays on to its end; with --loop 0 it loops for ever.
bool Session::startStream(Track& track) {
    zolStream& stream = *track.stream;
    const unsigned int rate = static_cast<unsigned int>(options.rate);
    stream.loop(options.loops != 1);
    stream.loopCount(options.loops > 1 ? static_cast<unsigned int>(options.loops - 1) : 0);
    const int number = speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL);
    if (number < 0) {
        reportFailure(track.path, "cannot start the stream", number);
        return false;
    }
    const uint64_t start = now();
    zolChannel& channel = *speaker.channel(number);
    if (options.speed >= 0) channel.speed(static_cast<unsigned int>(options.speed));
    if (options.frequency >= 0) channel.frequency(static_cast<unsigned int>(options.frequency));
    const uint64_t length = options.loops == 0 ? never : framesForPasses(options.loops, stream, channel.frequency(), rate);
    sendToReverb(number);
    Voice voice = startedVoice(speaker, track, number, length == never ? never : start + length);
    if (options.volume >= 0) voice.channel->volume(static_cast<unsigned int>(options.volume));
    if (options.pan >= 0) voice.channel->pan(static_cast<unsigned int>(options.pan));
    voices.push_back(voice);
    status.message("playing %s as a stream: %s, %u Hz %s, %.3f s, on music channel %d", track.path.c_str(),
                   stream.codec(), stream.rate(), stream.channels() == 2 ? "stereo" : "mono",
                   stream.length() == zolStream::unknownLength ? 0.0
                                                               : static_cast<double>(stream.length()) / stream.rate(),
                   number);
    return true;
}

// A module's pass has ended: the next one starts from the song's beginning, on the same channel.
bool Session::nextPass(Voice& voice) {
    if (voice.passesLeft == 0) return false;
    voice.channel->stop(); // rendering reaches the pass's end before the mixer has seen it
    const int number = speaker.playMusic(voice.track->music.get(), static_cast<unsigned int>(voice.number) |
                                                                        musicFlags(options.loops));
    if (number < 0) return false;
    sendToReverb(number);
    voice.playbackId = voice.channel->playbackId();
    voice.ended = false;
    --voice.passesLeft;
    voice.endFrame += framesForPasses(1, *voice.track->music, static_cast<unsigned int>(options.rate));
    return true;
}

void Session::sendToReverb(int number) {
    if (options.reverb > 0) speaker.channel(number)->send(reverbBus, 1.0f);
}

uint64_t Session::tailFrames() const {
    const double seconds = (options.reverb > 0 ? options.reverb : 0) + (options.limiter ? 0.002 : 0);
    return static_cast<uint64_t>(seconds * options.rate + 0.5);
}

bool Session::playTail() {
    const uint64_t tail = tailFrames();
    const uint64_t start = playedFrames;
    if (tail == 0 || start >= limitFrame) return true;
    const uint64_t end = limitFrame - start > tail ? start + tail : limitFrame;
    while (now() < end && !interrupted)
        if (!advance(end, true)) return false;
    playedFrames = now();
    return true;
}

// The speaker tells which playbacks have ended; a channel may already play another one.
void Session::noteEnded(const zolEvent& event) {
    if (event.reason == ZOL_EVENT_DEVICE_CHANGED && device) {
        char name[128];
        device->outputDevice(name, sizeof name);
        status.message("the output moved to %s", name);
        return;
    }
    for (Voice& voice : voices)
        if (voice.playbackId == event.playbackId) voice.ended = true;
}

void Session::updateVoices() {
    zolEvent event;
    while (speaker.nextEvent(event)) noteEnded(event);
    // Events lost to a full queue cannot be waited for: then the channels are asked.
    const bool lost = speaker.droppedEvents() != 0;
    const uint64_t at = now();
    for (Voice& voice : voices) {
        if (voice.done) continue;
        if (lost && (!voice.channel->playing() || voice.channel->playbackId() != voice.playbackId)) voice.ended = true;
        if (at >= voice.loopOffFrame) {
            voice.channel->loop(false);
            voice.loopOffFrame = never;
        }
        // Rendering also cuts each playback at its computed end, so the file's length never
        // depends on more than that computation; that end needs no event.
        const bool passOver = ((rendering || voice.track->stream) && at >= voice.endFrame) || voice.ended;
        if (passOver && voice.track->music && nextPass(voice)) continue;
        if ((rendering || voice.track->stream) && at >= voice.endFrame) voice.channel->stop();
        if (passOver) voice.done = true;
    }
}

// Moves the output on towards frame until: renders and writes a chunk, or waits a little
// while the device plays (an end wakes it at once, so the next file starts without a gap). last marks a stretch after which nothing sounds: the frames
// rendered beyond until (render() works in multiples of 8 bytes) are dropped.
bool Session::advance(uint64_t until, bool last) {
    if (!rendering) {
        zolEvent event;
        if (speaker.waitEvent(event, 5)) noteEnded(event);
        return true;
    }
    uint64_t frames = until > renderedFrames ? until - renderedFrames : 0;
    if (frames > renderChunkFrames) frames = renderChunkFrames;
    // render() takes whole multiples of 8 bytes.
    const unsigned int granule = 8 / frameBytes;
    uint64_t rendered = (frames + granule - 1) / granule * granule;
    if (rendered == 0) rendered = granule;
    speaker.feedStreams(); // faster than real time, the feeder thread alone would fall behind
    const int result = renderer.render(block.data(), static_cast<int>(rendered * frameBytes));
    if (result < 0) {
        reportFailure(options.out, "render failed", result);
        return false;
    }
    const uint64_t kept = last ? frames : rendered;
    if (!wav.write(block.data(), static_cast<size_t>(kept * frameBytes))) {
        fprintf(stderr, "zolplay: %s: write failed: %s\n", options.out.c_str(), strerror(errno));
        wavFailed = true;
        return false;
    }
    renderedFrames += kept;
    return true;
}

double Session::totalSeconds() const {
    uint64_t total = 0;
    const unsigned int rate = static_cast<unsigned int>(options.rate);
    for (const Track& track : tracks) {
        if (options.loops == 0) return limitFrame == never ? -1 : static_cast<double>(limitFrame) / rate;
        const uint64_t length = framesForPasses(options.loops, track, rate);
        if (length == never) return limitFrame == never ? -1 : static_cast<double>(limitFrame) / rate;
        total = options.together ? (length > total ? length : total) : total + length;
    }
    if (total > limitFrame) total = limitFrame;
    return static_cast<double>(total) / rate;
}

// The ring the device plays from, as rounded to whole blocks: mixed sound not yet heard.
int Session::latencyMs() const { return device ? static_cast<int>(device->bufferLength()) : speaker.bufferLength(); }

void Session::drawStatus() {
    const unsigned int peaks[2] = {meter.takePeak(0), meter.takePeak(1)};
    const double queued = latencyMs() / 1000.0;
    double elapsed = static_cast<double>(now()) / options.rate - queued;
    const double total = totalSeconds();
    if (elapsed < 0) elapsed = 0;
    if (total >= 0 && elapsed > total) elapsed = total;
    status.update(elapsed, total, speaker.playingChannelSounds(), speaker.playingChannelMusics(), options.mono ? 1 : 2,
                  peaks, latencyMs());
}

int Session::run() {
    for (Track& track : tracks)
        if (!prepareSound(track)) return finish(1);
    const int opened = openOutput();
    if (opened != 0) return finish(opened);

    size_t next = 0;
    auto startMore = [&]() {
        // One after another: the next file starts when the one before has ended.
        while (next < tracks.size()) {
            if (!startTrack(tracks[next++])) return false;
            if (!options.together) break;
        }
        return true;
    };
    if (!startMore()) return finish(1);

    auto lastStatus = std::chrono::steady_clock::now();
    while (!interrupted) {
        updateVoices();
        bool anyActive = false;
        for (const Voice& voice : voices) anyActive = anyActive || !voice.done;
        if (!anyActive && next < tracks.size()) {
            if (!startMore()) return finish(1);
            continue;
        }
        if (!anyActive || now() >= limitFrame) break;

        // The next frame at which something must happen, and whether nothing follows it.
        uint64_t until = limitFrame;
        uint64_t lastEnd = 0;
        for (const Voice& voice : voices) {
            if (voice.done) continue;
            if (voice.endFrame < until) until = voice.endFrame;
            if (voice.loopOffFrame < until) until = voice.loopOffFrame;
            lastEnd = voice.endFrame > lastEnd ? voice.endFrame : lastEnd;
        }
        // Past the end of every playing sound the mix is silence, so the file can stop exactly
        // there, unless a tail follows.
        const bool last = until == limitFrame || (until == lastEnd && !tailFollows());
        if (!advance(until, last)) return finish(1);

        const auto clock = std::chrono::steady_clock::now();
        if (!rendering && clock - lastStatus >= std::chrono::milliseconds(100)) {
            drawStatus();
            lastStatus = clock;
        }
    }
    // What was played, to the frame where it is known: the last sound's end or the time limit.
    playedFrames = now();
    if (!interrupted) {
        uint64_t lastEnd = 0;
        for (const Voice& voice : voices) lastEnd = voice.endFrame > lastEnd ? voice.endFrame : lastEnd;
        if (lastEnd != never) playedFrames = lastEnd;
        if (playedFrames > limitFrame) playedFrames = limitFrame;
    }
    if (!interrupted && !playTail()) return finish(1);
    if (!rendering && !interrupted) {
        // Past the time limit nothing more is mixed; what the device holds plays out.
        if (now() >= limitFrame) {
            speaker.stopSounds();
            speaker.stopMusics();
        }
        // The device still holds up to a ring of mixed sound: let it play out.
        const int ms = latencyMs() + 60;
        for (int waited = 0; waited < ms && !interrupted; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (status.terminal() && waited % 100 == 0) drawStatus();
        }
    }
    return finish(interrupted ? 130 : 0);
}

// Stops every channel, closes the speaker (and with it the device) and completes the file.
int Session::finish(int exitCode) {
    speaker.stopSounds();
    speaker.stopMusics();
    speaker.close();
    status.finish();
    if (interrupted) status.message("interrupted");
    // A failure before the first frame (a refused start) leaves no file: it would hold a header only.
    if (wav.isOpen() && exitCode == 1 && renderedFrames == 0) {
        wav.discard();
        return exitCode;
    }
    if (wav.isOpen()) {
        const bool written = wav.finish() && !wavFailed;
        if (!written) {
            if (!wavFailed) fprintf(stderr, "zolplay: %s: cannot complete the file: %s\n", options.out.c_str(),
                                    strerror(errno));
            return 1;
        }
        if (exitCode == 1) return exitCode; // the failure has been reported; the file holds what was made
        const unsigned int peaks[2] = {meter.takePeak(0), meter.takePeak(1)};
        char peakText[64];
        if (options.mono) snprintf(peakText, sizeof peakText, "peak %.1f dBFS", peakDecibels(peaks[0]));
        else snprintf(peakText, sizeof peakText, "peak L %.1f R %.1f dBFS", peakDecibels(peaks[0]),
                      peakDecibels(peaks[1]));
        status.message("wrote %s: %.3f s, %lu Hz %lu-bit %s, %s", options.out.c_str(),
                       static_cast<double>(renderedFrames) / options.rate, options.rate, options.bits,
                       options.mono ? "mono" : "stereo", peakText);
    } else if (exitCode == 0) {
        status.message("played %.1f s", static_cast<double>(playedFrames) / options.rate);
    }
    return exitCode;
}

} // namespace

int runSession(const PlayOptions& options, std::vector<Track>& tracks) {
    signal(SIGINT, onInterrupt);
    signal(SIGTERM, onInterrupt);
    Session session(options, tracks);
    return session.run();
}
