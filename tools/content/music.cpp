// The ten tunes: a small sequencer and synthesizer. Each tune is described by a key, a tempo,
// chord progressions for its sections and a choice of instruments and patterns; its melody
// is composed from motifs with a fixed seed, so that every build makes the same tune.
//
// A battle tune with a loop start has an intro of exactly that many samples
// (44100 x loop start / 1000 rounded down, the point at which the game loops back); the
// tempo is chosen so that the intro is a whole number of bars. Sounds that ring on past the
// end of the loop (releases, echo, reverb) are wrapped round to the loop start, so the loop
// joins without a seam.
#include <algorithm>
#include <array>
#include <functional>

#include "content.h"

namespace gf {

namespace {

// 44.1 kHz, the mixer's own rate, so that a tune plays without a conversion: SDL's converter
// from 32 kHz lets a 13 kHz tone through at 19 kHz only 15 dB down, and the hats alone would
// fill 16-22 kHz with such images.
constexpr int kRate = 44100;

// The loudness plan of the tunes (docs/sound.md): the RMS of a whole tune,
// and the ceiling its peaks are held under.
constexpr double kTuneLoudness = 0.053;  // -25.5 dBFS
// Peak ceiling for the master stage. `level` in `make_tune` receives it together with
// `kTuneLoudness`.
constexpr double kTuneCeiling = 0.158;   // -16 dBFS
// Cut-off frequency in Hz that `render_segment` passes to `band_limit` on each channel of each
// segment.
constexpr double kTop = 15000;           // nothing above 15 kHz, nothing at 16 kHz and up

// Every voice an `Event` can name. `render_event` switches on it, and `kInstCount` reaches its
// `default` branch, which renders nothing.
enum Inst { LEAD, LEAD2, ARP, PAD, BASS, KICK, SNARE, HAT, OHAT, CRASH, TOM, kInstCount };
// The oscillator choices for the two melody voices. `lead_wave` turns each into a sample.
enum class LeadType { Pulse25, Pulse50, Saw, Bell, Tri, Pulse12 };
// The bar-long bass patterns written by `add_bass`.
enum class BassType { Eighths, Octave, Walk, Sync, Long, Drive, Pump };
// The one-bar drum grooves written by `add_drums`. `None` writes only the crash, and never a fill.
enum class DrumType { None, Rock, Four, Half, Funk, Drive, Chip, Light, Shuffle };

// Semitone offsets of the seven scale degrees above the tonic, read by `degree_midi`.
struct Scale {
    std::array<int, 7> st;
};
const Scale kMajor{{0, 2, 4, 5, 7, 9, 11}};
const Scale kDorian{{0, 2, 3, 5, 7, 9, 10}};
const Scale kMixo{{0, 2, 4, 5, 7, 9, 10}};
const Scale kHarmonic{{0, 2, 3, 5, 7, 8, 11}};
const Scale kPhrygian{{0, 1, 3, 5, 7, 8, 10}};

// A run of bars sharing one melody kind and one set of parts. `prog.size()` is the section's
// length in bars, and every bar is 4/4. In `tunes()`, sections given only a progression and a
// letter keep all four switches on.
struct Section {
    std::vector<int> prog;  // chord degree per bar (0 = tonic)
    char melody;            // 'A' theme, 'a' theme varied, 'B' second theme, 'C' bridge, '-' none
    bool drums = true;
    bool arp = true;
    bool pad = true;
    bool fill = true;  // a drum fill in the last bar
};

// One tune's recipe, filled in field order by `tunes()`. When `loop_ms` is above zero, the tempo
// comes from the intro length and `bpm` is ignored. All events are measured in beats and become
// samples only in `render_event`.
struct Tune {
    const char* path;
    int loop_ms;  // 0: the whole tune loops
    double bpm;   // used when loop_ms is 0
    int root;     // midi note of the tonic (bass octave)
    Scale scale;
    LeadType lead;
    LeadType lead2;
    BassType bass;
    DrumType drums;
    double reverb, echo;  // effect sends
    double density;       // melody: 0 sparse .. 1 busy
    double swing;         // 0 straight, up to 0.3
    int seed;
    std::vector<Section> intro, body;
};

// One note or drum hit. Drums carry note 0 except the toms of a fill. `vel` multiplies the voice's
// volume in `render_event`.
struct Event {
    double beat, len;  // in beats
    double note;       // midi
    double vel;
    Inst inst;
};

// ---- composition ----------------------------------------------------------------------------

int degree_midi(const Scale& s, int root, int deg) {
    // Floor division by 7, so negative degrees fall into lower octaves. For example, deg -1 gives
    // oct -1 and d 6, which is `root + st[6] - 12`. Deg 9 gives oct 1 and d 2, so in C major with
    // root 36 it is 36+4+12 = 52.
    int oct = deg >= 0 ? deg / 7 : -((-deg + 6) / 7);
    int d = deg - oct * 7;
    return root + s.st[size_t(d)] + 12 * oct;
}

struct MelNote {
    int step, len, deg;
};

bool is_chord_tone(int deg, int chord) {
    // The degree's distance above the chord root, wrapped into 0..6. Chord tones are the triad at
    // 0, 2 and 4. For example, deg -3 over chord 4 gives 0, the chord root an octave down.
    int d = ((deg - chord) % 7 + 7) % 7;
    return d == 0 || d == 2 || d == 4;
}

int nearest_chord_tone(int deg, int chord) {
    // Tries distances 0 to 3 outward, checking below before above. A degree halfway between two
    // chord tones therefore snaps down.
    for (int k = 0; k < 4; ++k) {
        if (is_chord_tone(deg - k, chord)) return deg - k;
        if (is_chord_tone(deg + k, chord)) return deg + k;
    }
    return deg;
}

// A rhythm of one bar, as (step, length) pairs in sixteenths.
std::vector<std::pair<int, int>> bar_rhythm(Rng& rng, double density, bool last) {
    std::vector<std::pair<int, int>> r;
    // The phrase's closing bar is one of three fixed cadences, each ending on a long note. Density
    // plays no part here.
    if (last) {
        int k = rng.range(0, 2);
        if (k == 0)
            r = {{0, 12}};
        else if (k == 1)
            r = {{0, 4}, {4, 10}};
        else
            r = {{0, 2}, {2, 2}, {4, 10}};
        return r;
    }
    // Picks a figure for each beat. A half note takes two beats, so `++beat` skips the beat it
    // covers.
    for (int beat = 0; beat < 4; ++beat) {
        int s = beat * 4;
        double x = rng.uni();
        // Beat 0 never rests, so each bar has a note early on. At density 0.5 the rest chance on
        // beats 1 to 3 is 0.07.
        if (x < 0.10 * (1.2 - density) && beat != 0) continue;         // rest
        // Half notes may start only on beats 0 and 2, so they never run past the bar. At density
        // 0.5 the threshold is 0.225, and on beats 1 to 3 the rest test above has already taken
        // the values under 0.07.
        if (x < 0.30 - 0.15 * density && beat % 2 == 0 && beat < 3) {  // half note
            r.push_back({s, 8});
            ++beat;
            continue;
        }
        double y = rng.uni();
        // At density 0.5 the bands are: quarter below 0.25, two eighths up to 0.70, dotted eighth
        // and sixteenth up to 0.85, a lone offbeat eighth up to 0.93, otherwise two sixteenths and
        // an eighth. Higher density only shrinks the quarter band.
        if (y < 0.35 - 0.2 * density)
            r.push_back({s, 4});  // quarter
        else if (y < 0.70) {
            r.push_back({s, 2});
            r.push_back({s + 2, 2});
        }  // eighths
        else if (y < 0.85) {
            r.push_back({s, 3});
            r.push_back({s + 3, 1});
        }  // dotted
        else if (y < 0.93) {
            // Leaves the beat's downbeat empty. If this lands on beat 0, the insert below fills
            // that gap.
            r.push_back({s + 2, 2});
        }  // offbeat
        else {
            r.push_back({s, 1});
            r.push_back({s + 1, 1});
            r.push_back({s + 2, 2});
        }
    }
    // `motif` and `adapt` treat step 0 as the phrase's first, chord-anchored note. An eighth is
    // therefore added when the bar would start late.
    if (r.empty() || r.front().first != 0) r.insert(r.begin(), {0, 2});
    return r;
}

// A motif over the given chords (one per bar).
std::vector<MelNote> motif(Rng& rng, const std::vector<int>& chords, int start_deg, double density,
                           bool ends_phrase, int lo, int hi) {
    std::vector<MelNote> m;
    // The first note is a chord tone near the requested centre, and it is the only note that is
    // not moved.
    int deg = nearest_chord_tone(start_deg, chords[0]);
    int dir = rng.chance(0.5) ? 1 : -1;
    for (size_t b = 0; b < chords.size(); ++b) {
        bool last = ends_phrase && b + 1 == chords.size();
        auto rh = bar_rhythm(rng, density, last);
        for (size_t i = 0; i < rh.size(); ++i) {
            int step = rh[i].first;
            if (!(b == 0 && i == 0)) {
                double x = rng.uni();
                // Step sizes in degrees. Roughly 42% are steps of 1, 25% steps of 2, 12% repeats,
                // 13% leaps of 3 and 8% leaps of 4.
                int mv = x < 0.35   ? 1
                         : x < 0.6  ? 2
                         : x < 0.72 ? 0
                         : x < 0.85 ? 3
                         : x < 0.93 ? 4
                                    : 1;
                // Contour: the direction persists but turns 30% of the time. At the range edges it
                // is forced back inward.
                if (rng.chance(0.3)) dir = -dir;
                deg += dir * mv;
                if (deg < lo) {
                    deg = lo + 1;
                    dir = 1;
                }
                if (deg > hi) {
                    deg = hi - 1;
                    dir = -1;
                }
            }
            // Notes on beats 1 and 3 (steps 0 and 8), and notes a quarter or longer, are snapped
            // to the bar's chord so they sound consonant.
            if (step % 8 == 0 || rh[i].second >= 4) deg = nearest_chord_tone(deg, chords[b]);
            // The final note of a closing motif lands on a tonic-chord tone, giving a resolution.
            if (last && i + 1 == rh.size()) deg = nearest_chord_tone(deg, 0);
            // The step is made absolute within the motif (bar × 16 + step). `adapt` and `phrase`
            // recover the bar by dividing by 16.
            m.push_back({int(b) * 16 + step, rh[i].second, deg});
        }
    }
    return m;
}

// The motif moved onto other chords: same rhythm and contour, shifted by the chord roots and
// with its strong notes put back on chord tones.
std::vector<MelNote> adapt(const std::vector<MelNote>& m, const std::vector<int>& from,
                           const std::vector<int>& to) {
    std::vector<MelNote> out;
    for (auto n : m) {
        // Which bar of the motif this note belongs to. The chord lists wrap with `%` in case the
        // motif is longer than either list.
        size_t b = size_t(n.step / 16);
        int shift = to[b % to.size()] - from[b % from.size()];
        // The move is wrapped into -3..3 degrees so the motif shifts by the smallest amount. For
        // example, from chord 0 to chord 5, a shift of 5 becomes -2.
        if (shift > 3) shift -= 7;
        if (shift < -3) shift += 7;
        n.deg += shift;
        if (n.step % 8 == 0 || n.len >= 4) n.deg = nearest_chord_tone(n.deg, to[b % to.size()]);
        out.push_back(n);
    }
    return out;
}

// An 8-bar (or 4-bar) melody over a progression: A A' B cadence.
std::vector<MelNote> phrase(Rng& rng, const std::vector<int>& prog, double density, int centre,
                            std::vector<MelNote>* theme, bool vary) {
    std::vector<MelNote> out;
    auto chords = [&](size_t b0, size_t n) {
        std::vector<int> c;
        for (size_t i = 0; i < n; ++i) c.push_back(prog[(b0 + i) % prog.size()]);
        return c;
    };
    // The melody range runs from 5 degrees below to 6 above the centre. With centre 9, that is
    // degrees 4 to 15, which is MIDI 55 to 74 for C major with root 36.
    int lo = centre - 5, hi = centre + 6;
    size_t bars = prog.size();
    std::vector<MelNote> a;
    // `'A'` and `'a'` sections pass the same `theme`. The first call composes the two-bar motif
    // and stores it, and later calls reuse it, so the theme returns note for note on new chords.
    if (theme && !theme->empty())
        a = *theme;
    else {
        a = motif(rng, chords(0, 2), centre, density, false, lo, hi);
        if (theme) *theme = a;
    }
    auto place = [&](const std::vector<MelNote>& m, int bar) {
        for (auto n : m) {
            n.step += bar * 16;
            out.push_back(n);
        }
    };
    place(a, 0);
    // Bars 2 and 3 restate the theme over the next two chords. With fewer than 4 bars, only the
    // bare theme is placed.
    if (bars >= 4) place(adapt(a, chords(0, 2), chords(2, 2)), 2);
    if (bars >= 8) {
        // The contrasting middle starts one degree higher, or two in a varied section. It is a
        // little denser and may rise 2 degrees above the usual range.
        auto b = motif(rng, chords(4, 2), centre + (vary ? 2 : 1), std::min(1.0, density + 0.15),
                       false, lo, hi + 2);
        place(b, 4);
        // The cadence: the theme's first bar, then a resolving bar.
        auto a1 = adapt(std::vector<MelNote>(
                            a.begin(), std::find_if(a.begin(), a.end(),
                                                    [](const MelNote& n) { return n.step >= 16; })),
                        chords(0, 1), chords(6, 1));
        place(a1, 6);
        // The last bar is freshly composed as a closing motif, so it ends on the tonic chord.
        auto end = motif(rng, chords(7, 1), centre, density, true, lo, hi);
        place(end, 7);
    }
    return out;
}

// ---- arrangement ---------------------------------------------------------------------------

void add_drums(std::vector<Event>& ev, DrumType type, double bar0, bool fill, bool crash,
               Rng& rng) {
    auto hit = [&](Inst i, int step, double vel) {
        // Steps are sixteenths: step 10 is beat 2.5 of the bar. Every hit lasts a sixteenth; drum
        // voices set their own lengths in `render_event`.
        ev.push_back({bar0 * 4 + step / 4.0, 0.25, 0, vel, i});
    };
    // `arrange` asks for a crash on the first bar of each section, except the very first intro
    // section.
    if (crash) hit(CRASH, 0, 0.8);
    switch (type) {
        case DrumType::None:
            break;
        case DrumType::Rock:
            hit(KICK, 0, 1);
            hit(KICK, 8, 1);
            // This random kick draws from the same generator as the melodies. Any change to the
            // number of draws here therefore changes every later note of the tune.
            if (rng.chance(0.5)) hit(KICK, 10, 0.8);
            hit(SNARE, 4, 1);
            hit(SNARE, 12, 1);
            for (int s = 0; s < 16; s += 2) hit(HAT, s, s % 4 ? 0.6 : 0.9);
            break;
        case DrumType::Four:
            for (int s = 0; s < 16; s += 4) hit(KICK, s, 1);
            hit(SNARE, 4, 0.9);
            hit(SNARE, 12, 0.9);
            for (int s = 2; s < 16; s += 4) hit(OHAT, s, 0.7);
            for (int s = 0; s < 16; s += 4) hit(HAT, s, 0.4);
            break;
        case DrumType::Half:
            hit(KICK, 0, 1);
            hit(KICK, 10, 0.8);
            hit(SNARE, 8, 1);
            for (int s = 0; s < 16; s += 2) hit(HAT, s, s % 4 ? 0.5 : 0.8);
            break;
        case DrumType::Funk:
            hit(KICK, 0, 1);
            hit(KICK, 3, 0.7);
            hit(KICK, 10, 0.9);
            hit(SNARE, 4, 1);
            hit(SNARE, 12, 1);
            hit(SNARE, 7, 0.3);
            hit(SNARE, 15, 0.3);
            for (int s = 0; s < 16; ++s) hit(HAT, s, s % 4 == 2 ? 0.8 : 0.35);
            break;
        case DrumType::Drive:
            for (int s = 0; s < 16; s += 4) hit(KICK, s, 1);
            hit(KICK, 14, 0.8);
            hit(SNARE, 4, 1);
            hit(SNARE, 12, 1);
            for (int s = 0; s < 16; ++s) hit(HAT, s, s % 2 ? 0.35 : 0.7);
            break;
        case DrumType::Chip:
            hit(KICK, 0, 1);
            hit(KICK, 8, 1);
            hit(KICK, 11, 0.7);
            hit(SNARE, 4, 1);
            hit(SNARE, 12, 1);
            for (int s = 2; s < 16; s += 4) hit(HAT, s, 0.7);
            break;
        case DrumType::Light:
            hit(KICK, 0, 0.8);
            hit(KICK, 8, 0.6);
            hit(SNARE, 12, 0.5);
            for (int s = 0; s < 16; s += 2) hit(HAT, s, s % 4 ? 0.3 : 0.5);
            break;
        case DrumType::Shuffle:
            hit(KICK, 0, 1);
            hit(KICK, 6, 0.7);
            hit(KICK, 8, 0.9);
            hit(SNARE, 4, 1);
            hit(SNARE, 12, 1);
            for (int s = 0; s < 16; s += 4) {
                hit(HAT, s, 0.7);
                hit(HAT, s + 3, 0.4);
            }
            break;
    }
    // The erase is limited to this bar's last beat and to snare and hats. Kicks and the crash
    // stay, and the four sixteenths below replace the rest.
    if (fill && type != DrumType::None) {
        // Replace the last beat with a run of toms and snare.
        ev.erase(std::remove_if(ev.begin(), ev.end(),
                                [&](const Event& e) {
                                    return e.beat >= bar0 * 4 + 3 && e.beat < bar0 * 4 + 4 &&
                                           (e.inst == SNARE || e.inst == HAT || e.inst == OHAT);
                                }),
                 ev.end());
        // Two toms, then two snares, growing louder from 0.6 to 0.9. Notes 50 and 46 are the tom
        // pitches; the snare voice ignores its note.
        for (int k = 0; k < 4; ++k)
            ev.push_back({bar0 * 4 + 3 + k * 0.25, 0.25, double(50 - k * 4), 0.6 + k * 0.1,
                          k < 2 ? TOM : SNARE});
    }
}

void add_bass(std::vector<Event>& ev, BassType type, const Tune& t, int chord, int next_chord,
              double bar0) {
    // The chord root is kept within a fifth of the tonic in the bass octave. For example, with
    // root 36 and chord 5, 45 exceeds 43 and drops to 33.
    int r = degree_midi(t.scale, t.root, chord);
    if (r > t.root + 7) r -= 12;
    int fifth = degree_midi(t.scale, t.root, chord + 4),
        third = degree_midi(t.scale, t.root, chord + 2);
    // The fifth and third are held within an octave above the bass root. For root 33 the fifth is
    // 50, which drops to 38.
    if (fifth - r > 12) fifth -= 12;
    if (third - r > 12) third -= 12;
    // The next bar's root, placed in the same octave range. Only the walking pattern uses it.
    int nr = degree_midi(t.scale, t.root, next_chord);
    if (nr > t.root + 7) nr -= 12;
    auto n = [&](double beat, double len, int note, double vel) {
        ev.push_back({bar0 * 4 + beat, len, double(note), vel, BASS});
    };
    switch (type) {
        case BassType::Eighths:
            for (int k = 0; k < 8; ++k) n(k * 0.5, 0.45, k % 4 == 3 ? r + 12 : r, k % 2 ? 0.7 : 1);
            break;
        case BassType::Octave:
            for (int k = 0; k < 8; ++k) n(k * 0.5, 0.4, k % 2 ? r + 12 : r, k % 2 ? 0.8 : 1);
            break;
        case BassType::Walk: {
            // A chromatic approach note one semitone from the next root: from below when the next
            // root is higher, otherwise from above, including when the root repeats.
            int approach = nr + (nr > r ? -1 : 1);
            n(0, 0.9, r, 1);
            n(1, 0.9, third, 0.8);
            n(2, 0.9, fifth, 0.85);
            n(3, 0.9, approach, 0.8);
            break;
        }
        case BassType::Sync:
            n(0, 0.6, r, 1);
            n(0.75, 0.25, r + 12, 0.7);
            n(1.5, 0.5, r, 0.8);
            n(2.5, 0.4, fifth, 0.8);
            n(3, 0.3, r + 12, 0.7);
            n(3.5, 0.4, r, 0.8);
            break;
        case BassType::Long:
            n(0, 3.8, r, 1);
            break;
        case BassType::Drive:
            for (int k = 0; k < 8; ++k) n(k * 0.5, 0.4, k == 6 ? fifth : r, k % 2 ? 0.75 : 1);
            break;
        case BassType::Pump:
            for (int k = 0; k < 4; ++k) {
                n(k, 0.3, r, 1);
                n(k + 0.5, 0.4, k % 2 ? fifth : r + 12, 0.7);
            }
            break;
    }
}

void add_harmony(std::vector<Event>& ev, const Tune& t, const Section& s, int chord, double bar0,
                 int bar_in_section) {
    // Slot 3 holds the triad root an octave up, which only the arpeggio reaches.
    std::array<int, 4> tones{};
    // The harmony sits an octave above the bass and below the melody.
    for (int i = 0; i < 3; ++i) tones[size_t(i)] = degree_midi(t.scale, t.root + 12, chord + 2 * i);
    // Drops the triad an octave when its root lies more than an octave and a fifth above the
    // tonic. Slot 3 is overwritten next anyway.
    if (tones[0] > t.root + 19)
        for (int& n : tones) n -= 12;
    tones[3] = tones[0] + 12;
    if (s.pad)
        for (int i = 0; i < 3; ++i)
            ev.push_back({bar0 * 4, 4.0, double(tones[size_t(i)]), 0.8, PAD});
    if (s.arp) {
        // Alternate bars of a section use two different orders, so the arpeggio does not repeat
        // bar for bar.
        static const int order[2][8] = {{0, 1, 2, 3, 2, 1, 0, 1}, {0, 2, 1, 3, 0, 2, 1, 3}};
        const int* o = order[bar_in_section % 2];
        // Sixteen sixteenths per bar, with the first of each beat accented.
        for (int k = 0; k < 16; ++k)
            ev.push_back({bar0 * 4 + k * 0.25, 0.2, double(tones[size_t(o[k % 8])]),
                          k % 4 == 0 ? 0.9 : 0.6, ARP});
    }
}

// All events of a list of sections, beats counted from 0.
std::vector<Event> arrange(const Tune& t, const std::vector<Section>& secs, bool is_intro, Rng& rng,
                           std::vector<MelNote>& theme) {
    std::vector<Event> ev;
    int bar = 0;
    int centre = 9;  // the melody moves round the third above the tonic an octave up
    for (size_t si = 0; si < secs.size(); ++si) {
        const Section& s = secs[si];
        int bars = int(s.prog.size());
        // Melody.
        std::vector<MelNote> mel;
        // `'A'` reuses or creates the shared theme. `'a'` reuses it with a higher middle part.
        // `'B'` and `'C'` get their own fresh theme: `'B'` denser and two degrees higher, `'C'` at
        // half density. `'-'` has no melody.
        if (s.melody == 'A')
            mel = phrase(rng, s.prog, t.density, centre, &theme, false);
        else if (s.melody == 'a') {
            mel = phrase(rng, s.prog, t.density, centre, &theme, true);
        } else if (s.melody == 'B' || s.melody == 'C') {
            std::vector<MelNote> other;
            mel = phrase(rng, s.prog,
                         s.melody == 'C' ? t.density * 0.5 : std::min(1.0, t.density + 0.1),
                         centre + (s.melody == 'B' ? 2 : 0), &other, false);
        }
        for (auto& n : mel) {
            // The bar is counted from the start of this section list, and the step is in
            // sixteenths.
            double beat = bar * 4 + n.step / 4.0;
            // Swing: the offbeat eighths come late.
            if (t.swing > 0 && n.step % 4 == 2) beat += t.swing * 0.5;
            // The melody sits two octaves above the bass tonic and is shifted down a scale octave.
            // Degree 9 becomes degree 2 from root + 24: in C major, MIDI 64.
            double note = degree_midi(t.scale, t.root + 24, n.deg - 7);
            // Notes are held for 92% of their written length, so repeated notes stay separate.
            ev.push_back({beat, n.len / 4.0 * 0.92, note, 0.9, LEAD});
            if (s.melody == 'a' || s.melody == 'C')  // the variation doubles the theme an octave up
                ev.push_back({beat, n.len / 4.0 * 0.9, note + 12, 0.5, LEAD2});
        }
        for (int b = 0; b < bars; ++b) {
            int chord = s.prog[size_t(b)];
            // Across a section boundary, the bass approaches the next section's first chord. At
            // the end of the list it approaches its own chord.
            int next = b + 1 < bars ? s.prog[size_t(b + 1)]
                                    : (si + 1 < secs.size() ? secs[si + 1].prog[0] : chord);
            add_bass(ev, t.bass, t, chord, next, bar + b);
            add_harmony(ev, t, s, chord, bar + b, b);
            if (s.drums)
                add_drums(ev, t.drums, bar + b, s.fill && b == bars - 1,
                          b == 0 && !(is_intro && si == 0), rng);
        }
        bar += bars;
    }
    return ev;
}

// ---- synthesis -------------------------------------------------------------------------------

struct Buses {
    // `dry` is the stereo mix. `rev` and `echo` are mono send buses, of the same frame count, that
    // `effects` feeds into `dry`.
    Stereo dry;
    std::vector<float> rev, echo;
    void resize(size_t n) {
        dry.resize(n);
        rev.assign(n, 0.0f);
        echo.assign(n, 0.0f);
    }
};

// Returns one sample of the lead oscillator at the given pitch.
double lead_wave(LeadType type, Osc& o, Osc& m, double hz) {
    switch (type) {
        case LeadType::Pulse25:
            return o.pulse(hz, kRate, 0.25);
        case LeadType::Pulse50:
            return o.pulse(hz, kRate, 0.5) * 0.8;
        case LeadType::Pulse12:
            return o.pulse(hz, kRate, 0.125);
        case LeadType::Saw:
            return o.saw(hz, kRate) * 0.8;
        case LeadType::Tri:
            return o.tri(hz, kRate) * 1.3;
        case LeadType::Bell: {
            // Bell: a sine at twice the pitch nudges the carrier's phase, giving a
            // frequency-modulated tone. The phase is then wrapped back into [0, 1).
            double mod = m.sine(hz * 2.0, kRate);
            o.phase += mod * hz / kRate * 0.9;
            o.phase -= std::floor(o.phase);
            return o.sine(hz, kRate) * 1.2;
        }
    }
    return 0;
}

void render_event(const Tune& t, const Event& e, double spb, Buses& bus, uint32_t seed) {
    // The start frame is the beat × samples per beat, rounded. `len` is the note's held length in
    // seconds.
    size_t start = size_t(std::llround(e.beat * spb));
    double len = e.len * spb / kRate;  // seconds
    Osc o1, o2;
    // Each event has its own seed, so every drum hit's noise differs, yet repeats on every run.
    Noise nz(seed * 2654435761u + 1);
    OnePole f1, f2;
    Svf svf;
    double hz = midi_hz(e.note);
    double pan = 0, vol = 0, rev = 0, echo = 0, tail = 0.1;
    // The voice function maps time in seconds since the note started to a raw sample. It captures
    // the oscillators and filters by reference, so it must be called once per frame, in order.
    std::function<double(double)> v;
    switch (e.inst) {
        case LEAD:
        case LEAD2: {
            LeadType lt = e.inst == LEAD ? t.lead : t.lead2;
            bool bell = lt == LeadType::Bell;
            tail = bell ? 0.6 : 0.12;
            vol = e.inst == LEAD ? 0.2 : 0.09;
            pan = e.inst == LEAD ? 0.1 : -0.25;
            rev = t.reverb;
            echo = e.inst == LEAD ? t.echo : 0;
            v = [&, lt, bell](double s) {
                // Vibrato starts after 0.18 s, fades in over the next 0.25 s, and reaches ±0.6% of
                // the pitch at 5.5 Hz.
                double vib =
                    s > 0.18 ? 0.006 * std::sin(2 * kPi * 5.5 * s) * std::min(1.0, (s - 0.18) * 4)
                             : 0;
                double env = bell ? adsr(s, len, 0.004, 0.5, 0.25, 0.5)
                                  : adsr(s, len, 0.006, 0.12, 0.7, 0.08);
                double w = lead_wave(lt, o1, o2, hz * (1 + vib));
                // The saw lead's filter opens with the envelope, from 1200 Hz at silence up to
                // 4200 Hz at full level.
                if (lt == LeadType::Saw) w = svf.lp(w, 1200 + 3000 * env, 0.6, kRate);
                return w * env;
            };
            break;
        }
        case ARP:
            vol = 0.06;
            pan = -0.35;
            rev = t.reverb * 0.8;
            echo = t.echo * 0.5;
            tail = 0.05;
            v = [&](double s) {
                return o1.pulse(hz, kRate, 0.125) * adsr(s, len, 0.002, 0.06, 0.3, 0.04);
            };
            break;
        case PAD:
            vol = 0.045;
            pan = 0;
            rev = t.reverb * 1.2;
            tail = 0.4;
            v = [&](double s) {
                double w = o1.saw(hz * 1.004, kRate) + o2.saw(hz * 0.996, kRate);
                return svf.lp(w, 1400, 0.8, kRate) * adsr(s, len, 0.25, 0.5, 0.8, 0.4);
            };
            break;
        case BASS:
            vol = 0.26;
            pan = 0;
            rev = 0.05;
            tail = 0.05;
            v = [&](double s) {
                double w = 0.7 * o1.tri(hz, kRate) + 0.35 * o2.pulse(hz, kRate, 0.5);
                w = f1.lp(w, OnePole::coef(900, kRate));
                return w * adsr(s, len, 0.003, 0.1, 0.75, 0.04);
            };
            break;
        case KICK:
            vol = 0.5;
            rev = 0.05;
            tail = 0.0;
            // Drum voices replace the event's length with a fixed ring time, and their own decay
            // does the rest.
            len = 0.3;
            v = [&](double s) {
                // The kick's pitch falls from 155 Hz towards 45 Hz. A short noise burst adds the
                // click.
                double f = 45 + 110 * std::exp(-s * 30);
                return o1.sine(f, kRate) * std::exp(-s * 9) + 0.3 * nz.next() * std::exp(-s * 200);
            };
            break;
        case SNARE:
            vol = 0.3;
            pan = 0.05;
            rev = t.reverb * 1.2 + 0.1;
            tail = 0;
            len = 0.25;
            v = [&](double s) {
                // The snare is high-passed noise with a 185 Hz sine body, which dies away faster
                // than the noise.
                double n = f1.hp(nz.next(), OnePole::coef(1200, kRate));
                return 0.8 * n * std::exp(-s * 18) + 0.5 * o1.sine(185, kRate) * std::exp(-s * 30);
            };
            break;
        case HAT:
        case OHAT: {
            bool open = e.inst == OHAT;
            vol = open ? 0.09 : 0.08;
            pan = 0.3;
            rev = 0.1;
            tail = 0;
            len = open ? 0.25 : 0.06;
            v = [&, open](double s) {
                // Two high-passes in a row at 6 kHz give a steeper cut. The open hat decays at 14
                // per second instead of 70 and lasts 0.25 s.
                double n =
                    f1.hp(f2.hp(nz.next(), OnePole::coef(6000, kRate)), OnePole::coef(6000, kRate));
                return n * std::exp(-s * (open ? 14 : 70));
            };
            break;
        }
        case CRASH:
            vol = 0.12;
            pan = -0.2;
            rev = 0.3;
            tail = 0;
            len = 1.6;
            v = [&](double s) {
                double n = f1.hp(nz.next(), OnePole::coef(4000, kRate));
                return n * std::exp(-s * 2.5);
            };
            break;
        case TOM:
            vol = 0.35;
            pan = -0.1;
            rev = 0.2;
            tail = 0;
            len = 0.3;
            v = [&](double s) {
                // The tom's pitch starts at 1.5 times its note and settles to the note, as fills
                // use it.
                return o1.sine(midi_hz(e.note) * (1 + 0.5 * std::exp(-s * 20)), kRate) *
                       std::exp(-s * 10);
            };
            break;
        // Reached only by `kInstCount`. Nothing is rendered.
        default:
            return;
    }
    // Frames to render are the held time plus the voice's release tail. The loop below stops at
    // the end of the bus, whose extra tail room keeps anything ringing past the segment.
    size_t n = size_t((len + tail) * kRate);
    double g = vol * e.vel;
    // Constant-power panning: pan -1..1 maps to an angle of 0..π/2. The √2 factor gives both sides
    // a gain of 1 at pan 0.
    double pl = std::cos((pan + 1) * kPi / 4) * 1.41421356,
           pr = std::sin((pan + 1) * kPi / 4) * 1.41421356;
    for (size_t i = 0; i < n && start + i < bus.dry.frames(); ++i) {
        double s = v(double(i) / kRate) * g;
        size_t k = start + i;
        bus.dry.s[2 * k] += float(s * pl);
        bus.dry.s[2 * k + 1] += float(s * pr);
        // The sends are scaled copies of the same mono sample. `effects` later turns them into
        // reverb and echo.
        bus.rev[k] += float(s * rev);
        bus.echo[k] += float(s * echo);
    }
}

// A small Freeverb-like reverb and a dotted-eighth echo, mixed into the dry bus.
void effects(Buses& bus, double spb) {
    size_t n = bus.dry.frames();
    // Echo: three quarters of a beat, ping-pong.
    size_t d = size_t(spb * 0.75);
    std::vector<float> el(n, 0.0f), er(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        float in = bus.echo[i];
        // Ping-pong: the left line takes the input plus the right line's delayed output, and the
        // right line takes the left's. The signal loses 0.45 at each crossing, so repeats
        // alternate sides.
        float l = i >= d ? er[i - d] * 0.45f + in : in;
        float r = i >= d ? el[i - d] * 0.45f : 0.0f;
        el[i] = l;
        er[i] = r;
        bus.dry.s[2 * i] += (i >= d ? el[i - d] : 0.0f) * 0.6f;
        bus.dry.s[2 * i + 1] +=
            (i >= d ? er[i - d] : 0.0f) * 0.6f + (i >= d ? el[i - d] * 0.2f : 0.0f);
        // The echo feeds the reverb send. This is why the echo pass must run before the reverb
        // loop below reads `bus.rev`.
        bus.rev[i] += (i >= d ? el[i - d] : 0.0f) * 0.3f;
    }
    static const int combs[4] = {1116, 1188, 1277, 1356},
                     alls[2] = {556, 441};  // Freeverb's, at 44.1 kHz
    for (int ch = 0; ch < 2; ++ch) {
        // The right channel's delay lines are 23 frames longer, so the two sides of the reverb
        // differ.
        int spread = ch ? 23 : 0;
        std::vector<std::vector<float>> cb(4), ab(2);
        std::vector<size_t> ci(4, 0), ai(2, 0);
        std::vector<float> damp(4, 0.0f);
        for (int k = 0; k < 4; ++k) cb[size_t(k)].assign(size_t(combs[k] + spread), 0.0f);
        for (int k = 0; k < 2; ++k) ab[size_t(k)].assign(size_t(alls[k] + spread), 0.0f);
        for (size_t i = 0; i < n; ++i) {
            float in = bus.rev[i] * 0.3f, out = 0;
            for (size_t k = 0; k < 4; ++k) {
                // Comb filter with a one-pole low-pass in its feedback (0.6 new, 0.4 old) and
                // feedback 0.8, so high frequencies die first. The four outputs are summed.
                float y = cb[k][ci[k]];
                damp[k] = y * 0.6f + damp[k] * 0.4f;
                cb[k][ci[k]] = in + damp[k] * 0.8f;
                if (++ci[k] == cb[k].size()) ci[k] = 0;
                out += y;
            }
            // Two allpass stages in series diffuse the combs' echoes without changing the overall
            // balance of frequencies.
            for (size_t k = 0; k < 2; ++k) {
                float b = ab[k][ai[k]];
                ab[k][ai[k]] = out + b * 0.5f;
                if (++ai[k] == ab[k].size()) ai[k] = 0;
                out = b - out;
            }
            // Half of the wet signal goes into this channel of the dry mix.
            bus.dry.s[2 * i + size_t(ch)] += out * 0.5f;
        }
    }
}

double beats_of(const std::vector<Section>& secs) {
    double b = 0;
    // Every bar is 4 beats, so the length in beats is 4 × the total chord count.
    for (auto& s : secs) b += 4.0 * double(s.prog.size());
    return b;
}

Stereo render_segment(const Tune& t, const std::vector<Event>& ev, double spb, size_t frames,
                      size_t tail) {
    Buses bus;
    bus.dry.rate = kRate;
    // Room for the segment plus its tail, so releases and effects past the end are kept for
    // wrapping.
    bus.resize(frames + tail);
    uint32_t seed = uint32_t(t.seed);
    // Seeds follow the order of `ev`. Reordering events changes every drum hit's noise.
    for (auto& e : ev) render_event(t, e, spb, bus, seed++);
    effects(bus, spb);
    // No DC offset and nothing from 16 kHz up (the drums' noise reaches 22 kHz), here before
    // the tail is wrapped round to the loop start: the filters are linear and have long
    // settled by the end of the tail, so the wrapped loop stays seamless.
    std::vector<float> one(bus.dry.frames());
    for (size_t ch = 0; ch < 2; ++ch) {
        for (size_t i = 0; i < one.size(); ++i) one[i] = bus.dry.s[2 * i + ch];
        remove_dc(one.data(), one.size(), 1, kRate);
        band_limit(one, kRate, kTop);
        for (size_t i = 0; i < one.size(); ++i) bus.dry.s[2 * i + ch] = one[i];
    }
    return bus.dry;
}

// ---- the ten tunes ---------------------------------------------------------------------------

std::vector<Tune> tunes() {
    // Field order: path, loop_ms, bpm, root, scale, lead, lead2, bass, drums, reverb, echo,
    // density, swing, seed, intro, body. For stage 1, 23800 ms over 12 intro bars (48 beats) gives
    // 21866.25 samples per beat, about 121 bpm.
    std::vector<Tune> v;
    // Menu: a cheerful, bouncy invitation (F major, whole tune loops).
    v.push_back({"sound/メニュー画面.ogg",
                 0,
                 118,
                 41,
                 kMajor,
                 LeadType::Pulse25,
                 LeadType::Bell,
                 BassType::Pump,
                 DrumType::Light,
                 0.25,
                 0.2,
                 0.5,
                 0.12,
                 1,
                 {},
                 {{{0, 5, 3, 4, 0, 5, 3, 4}, 'A', true, true, true},
                  {{3, 4, 2, 5, 3, 4, 0, 0}, 'B', true, true, true},
                  {{0, 5, 3, 4, 0, 5, 3, 4}, 'a', true, true, true}}});
    // Stage 0, ノーマル: a bright, driving pop-rock battle (C major, loops whole).
    v.push_back({"sound/戦闘曲0.ogg",
                 0,
                 150,
                 36,
                 kMajor,
                 LeadType::Pulse25,
                 LeadType::Pulse12,
                 BassType::Eighths,
                 DrumType::Rock,
                 0.15,
                 0.15,
                 0.65,
                 0,
                 10,
                 {},
                 {{{5, 3, 0, 4, 5, 3, 0, 4}, 'A'},
                  {{3, 4, 5, 5, 3, 4, 0, 4}, 'B'},
                  {{5, 3, 0, 4, 5, 3, 0, 4}, 'a'}}});
    // Stage 1, TOVA部屋: a lazy funk groove in the room, with a long intro (23.8 s: 12 bars).
    v.push_back({"sound/戦闘曲1.ogg",
                 23800,
                 0,
                 38,
                 kDorian,
                 LeadType::Saw,
                 LeadType::Bell,
                 BassType::Sync,
                 DrumType::Funk,
                 0.2,
                 0.25,
                 0.55,
                 0.18,
                 20,
                 {{{0, 0, 3, 3}, '-', true, false, true, false},
                  {{0, 0, 3, 3}, '-', true, true, true, false},
                  {{0, 3, 0, 4}, 'C', true, true, true, true}},
                 {{{0, 0, 3, 3, 0, 0, 3, 4}, 'A'}, {{5, 4, 3, 4, 5, 4, 3, 4}, 'a'}}});
    // Stage 2, 新しいテキスト ドキュメント: spring petals, a pentatonic bell tune (intro 6.3 s: 4
    // bars).
    v.push_back({"sound/戦闘曲2.ogg",
                 6300,
                 0,
                 45,
                 kMajor,
                 LeadType::Bell,
                 LeadType::Tri,
                 BassType::Walk,
                 DrumType::Half,
                 0.35,
                 0.3,
                 0.45,
                 0,
                 30,
                 {{{0, 3, 4, 0}, '-', true, true, true, true}},
                 {{{0, 5, 3, 4, 0, 5, 1, 4}, 'A'},
                  {{3, 2, 5, 4, 3, 2, 1, 4}, 'B'},
                  {{0, 5, 3, 4, 0, 5, 1, 4}, 'a'}}});
    // Stage 3, darkness FORM: fast, dark and driving, in harmonic minor (intro 5.233 s: 4 bars).
    v.push_back({"sound/戦闘曲3.ogg",
                 5233,
                 0,
                 38,
                 kHarmonic,
                 LeadType::Saw,
                 LeadType::Pulse25,
                 BassType::Drive,
                 DrumType::Drive,
                 0.2,
                 0.15,
                 0.7,
                 0,
                 40,
                 {{{0, 0, 5, 4}, '-', true, true, false, true}},
                 {{{0, 5, 3, 4, 0, 5, 3, 4}, 'A'},
                  {{5, 5, 3, 3, 1, 1, 4, 4}, 'B'},
                  {{0, 5, 3, 4, 0, 5, 3, 4}, 'a'}}});
    // Stage 4, ばぶりあ: bubbles in the snow, a bouncy bell tune (intro 11 s: 6 bars).
    v.push_back(
        {"sound/戦闘曲4.ogg",
         11000,
         0,
         43,
         kMajor,
         LeadType::Bell,
         LeadType::Pulse12,
         BassType::Octave,
         DrumType::Light,
         0.4,
         0.25,
         0.5,
         0.1,
         50,
         {{{0, 3, 0, 3}, '-', false, true, true, false}, {{5, 4}, '-', true, true, true, true}},
         {{{0, 3, 4, 0, 5, 3, 1, 4}, 'A'}, {{0, 3, 4, 0, 5, 3, 4, 0}, 'a'}}});
    // Stage 5, ジャンプだお: jumping in the rain, bouncing octaves (intro 5.57 s: 4 bars).
    v.push_back({"sound/戦闘曲5.ogg",
                 5570,
                 0,
                 38,
                 kMixo,
                 LeadType::Pulse50,
                 LeadType::Pulse12,
                 BassType::Octave,
                 DrumType::Four,
                 0.2,
                 0.2,
                 0.7,
                 0,
                 60,
                 {{{0, 6, 3, 0}, '-', true, true, false, true}},
                 {{{0, 6, 3, 0, 0, 6, 3, 4}, 'A'},
                  {{3, 3, 0, 0, 6, 6, 4, 4}, 'B'},
                  {{0, 6, 3, 0, 0, 6, 3, 4}, 'a'}}});
    // Stage 6, darkness FORM2: heavier and slower, in phrygian (loops whole).
    v.push_back({"sound/戦闘曲6.ogg",
                 0,
                 132,
                 40,
                 kPhrygian,
                 LeadType::Saw,
                 LeadType::Saw,
                 BassType::Drive,
                 DrumType::Half,
                 0.3,
                 0.2,
                 0.45,
                 0,
                 70,
                 {},
                 {{{0, 1, 0, 6, 0, 1, 5, 6}, 'A'},
                  {{5, 5, 6, 6, 3, 3, 1, 1}, 'C'},
                  {{0, 1, 0, 6, 0, 1, 5, 6}, 'a'}}});
    // Stage 7, 聖邪: holy and evil, a choir-like major half and a minor half (loops whole).
    v.push_back({"sound/戦闘曲7.ogg",
                 0,
                 128,
                 38,
                 kHarmonic,
                 LeadType::Bell,
                 LeadType::Saw,
                 BassType::Long,
                 DrumType::Shuffle,
                 0.45,
                 0.25,
                 0.5,
                 0.1,
                 80,
                 {},
                 {{{0, 5, 3, 4, 0, 5, 1, 4}, 'A'},
                  {{2, 5, 2, 5, 3, 3, 4, 4}, 'B'},
                  {{0, 5, 3, 4, 0, 5, 1, 4}, 'a'}}});
    // Stage 8, 旧ノーマル: an old-school chiptune, dry and square (intro 12.085 s: 8 bars).
    v.push_back({"sound/戦闘曲8.ogg",
                 12085,
                 0,
                 43,
                 kMajor,
                 LeadType::Pulse25,
                 LeadType::Pulse50,
                 BassType::Eighths,
                 DrumType::Chip,
                 0.02,
                 0.05,
                 0.7,
                 0,
                 90,
                 {{{0, 0, 3, 4}, '-', true, true, false, false},
                  {{0, 0, 3, 4}, 'C', true, true, false, true}},
                 {{{0, 3, 4, 0, 0, 3, 4, 4}, 'A'}, {{3, 3, 0, 0, 1, 1, 4, 4}, 'B'}}});
    // The count here must match `tune_count()`, which callers use to index this list.
    return v;
}

}  // namespace

int tune_count() {
    // Must equal the number of entries `tunes()` builds, since `make_tune` and `tune_name` index
    // that list without a bounds check.
    return 10;
}

std::string tune_name(int index) {
    // Builds the whole table just to read one path.
    const std::string path = tunes()[size_t(index)].path;
    // Index 0 is the menu. Index i is stage i−1. For example, index 3 names stage 2 and card 3.
    if (index == 0) return "the menu tune, " + path;
    return "the battle tune of stage " + std::to_string(index - 1) + " (card " +
           std::to_string(index) + "), " + path;
}

void make_tune(Out& out, int index) {
    std::vector<Tune> all = tunes();
    const Tune& t = all[size_t(index)];
    // Seeded from the tune's own seed, so each tune is composed the same way on every run,
    // whichever thread makes it.
    Rng rng(uint64_t(t.seed) * 7919);
    std::vector<MelNote> theme;
    double intro_beats = beats_of(t.intro), body_beats = beats_of(t.body);
    // The intro's frame count is truncated toward zero. For example, 5233 ms gives 230775.3, so
    // 230775 frames, which is where the game loops back to.
    size_t intro_frames = size_t(int64_t(kRate) * t.loop_ms / 1000);
    // With a loop start, the tempo is fitted so the intro bars fill `intro_frames` exactly. For
    // stage 3, 230775 / 16 = 14423.4 samples per beat, about 183.5 bpm.
    double spb = t.loop_ms > 0 ? double(intro_frames) / intro_beats : kRate * 60.0 / t.bpm;
    size_t body_frames = size_t(std::llround(body_beats * spb));
    // Three seconds of ring-out room for each segment, later folded back onto the music.
    size_t tail = size_t(kRate * 3);
    // The intro first, so that the theme heard in the intro's last bars (if any) is the loop's.
    std::vector<Event> intro_ev, body_ev;
    std::vector<MelNote> dummy;
    // The body is arranged first from the shared generator, and the intro uses whatever draws
    // follow. Swapping the two calls would change both. The intro gets a separate theme vector, so
    // it cannot replace the body's theme.
    body_ev = arrange(t, t.body, false, rng, theme);
    if (!t.intro.empty()) intro_ev = arrange(t, t.intro, true, rng, dummy);
    // Each segment is rendered and filtered on its own, with its own tail, so the two can be
    // joined at `intro_frames`.
    Stereo intro = render_segment(t, intro_ev, spb, intro_frames, tail);
    Stereo body = render_segment(t, body_ev, spb, body_frames, tail);
    Stereo song;
    song.rate = kRate;
    song.resize(intro_frames + body_frames);
    for (size_t i = 0; i < intro_frames; ++i) {
        song.s[2 * i] = intro.s[2 * i];
        song.s[2 * i + 1] = intro.s[2 * i + 1];
    }
    // The body and its tail are added modulo `body_frames`. For example, frame body_frames + 10
    // lands at intro_frames + 10, so whatever rings past the loop end plays over the loop start.
    for (size_t i = 0; i < body_frames + tail; ++i) {
        size_t k = intro_frames + (i % body_frames);
        song.s[2 * k] += body.s[2 * i];
        song.s[2 * k + 1] += body.s[2 * i + 1];
    }
    // What rings on past the intro's end plays over the loop's first beats.
    for (size_t i = 0; i < tail && intro_frames + i < song.frames() && !t.intro.empty(); ++i) {
        song.s[2 * (intro_frames + i)] += intro.s[2 * (intro_frames + i)];
        song.s[2 * (intro_frames + i) + 1] += intro.s[2 * (intro_frames + i) + 1];
    }
    // Master: every tune at the same loudness, its few highest peaks held down.
    level(song.s, 2, kRate, kTuneLoudness, song.frames(), kTuneCeiling,
          t.loop_ms > 0 ? intro_frames : 0);
    // Each tune gets its own stream serial number, 1000 + index.
    out.ogg(t.path, song, 1000 + index);
}

}  // namespace gf
