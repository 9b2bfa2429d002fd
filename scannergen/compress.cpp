// Table compression: packs the DFA's transition rows into the comb of nxt/chk
// pairs that the generated scanner interprets.
//
// In:  one row per DFA state from the DFA construction (target per equivalence
//      class), in state order, with its transition count and most common target.
// Out: Compression (base/def per state, jam state and templates, nxt/chk,
//      template rows, meta-equivalence classes, statistics).
//
// A compressed state stores only what differs from its default row: an earlier
// state (a proto, found in a small most-recently-used queue) or a template (a
// synthetic row going to one common target). Rows are fitted into holes of the
// comb where they are sparse, appended where they are dense; states with a single
// transition wait on a stack and fill the last holes. The full-speed mode places
// whole rows, each state owning its slots, without defaults.
#include <algorithm>
#include <vector>

#include "phases.h"

namespace VeduDaviz {

namespace {

constexpr int kPairGrowth = 2000;
constexpr int kTemplateGrowth = 2500;
constexpr int kStateGrowth = 1000;
// Percentages of a row's transition count that steer the packing.
constexpr int kProtoSizePercentage = 15;       // fewer transitions: no proto search
constexpr int kCheckCommonPercentage = 50;     // common target frequent: search protos with it
constexpr int kFirstMatchDiffPercentage = 10;  // first proto this close: stop searching
constexpr int kAcceptableDiffPercentage = 50;  // best proto must be this close
constexpr int kTemplateSamePercentage = 60;    // common target this frequent: make a template
constexpr int kNewProtoDiffPercentage = 20;    // this different from its proto: a proto too
constexpr int kInteriorFitPercentage = 15;     // rows this sparse are fitted into holes
// Full-speed rows with more transitions than this go near the end of the table.
constexpr int kMaxFullInteriorFit = 4;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Makes position `position` of nxt/chk exist; growth comes in fixed steps.
void ensurePairs(Run& run, int position) {
  Compression& c = run.compression;
  while (position >= c.pairCapacity) {
    c.pairCapacity += kPairGrowth;
    ++run.reallocations;
  }
  if (at(c.pairCapacity) > c.chk.size()) {
    run.reallocate_array(c.nxt, c.pairCapacity);
    run.reallocate_array(c.chk, c.pairCapacity);
  }
}

// The difference of `row` from the proto in `slot`: kSameMarker where they agree.
int tbldiff(Run& run, std::span<const int> row, int slot, std::vector<int>& difference) {
  const Compression& c = run.compression;
  const int E = run.classes.ecCount;
  const int* proto = &c.protoRows[at((slot - 1) * E)];
  int count = 0;
  for (int i = 1; i <= E; ++i) {
    if (proto[i] == row[at(i)]) {
      difference[at(i)] = kSameMarker;
    } else {
      difference[at(i)] = row[at(i)];
      ++count;
    }
  }
  return count;
}

void make_proto(Run& run, std::span<const int> row, int state, int common) {
  Compression& c = run.compression;
  const int E = run.classes.ecCount;
  int slot = 0;
  if (++c.protos >= kProtoSlots || E * c.protos >= kProtoSaveSize) {
    // No room: the least recently used proto gives up its slot.
    slot = c.lastProto;
    c.lastProto = c.protoPrev[slot];
    c.protoNext[c.lastProto] = 0;
  } else {
    slot = c.protos;
  }
  c.protoNext[slot] = c.firstProto;
  c.protoPrev[slot] = 0;
  if (c.firstProto != 0) c.protoPrev[c.firstProto] = slot;
  c.firstProto = slot;
  c.protoState[slot] = state;
  c.protoCommon[slot] = common;
  std::copy(row.begin() + 1, row.begin() + 1 + E, c.protoRows.begin() + (slot - 1) * E + 1);
}

void move_to_front(Run& run, int slot) {
  Compression& c = run.compression;
  if (c.firstProto == slot) return;
  if (slot == c.lastProto) c.lastProto = c.protoPrev[slot];
  c.protoNext[c.protoPrev[slot]] = c.protoNext[slot];
  if (c.protoNext[slot] != 0) c.protoPrev[c.protoNext[slot]] = c.protoPrev[slot];
  c.protoPrev[slot] = 0;
  c.protoNext[slot] = c.firstProto;
  c.protoPrev[c.firstProto] = slot;
  c.firstProto = slot;
}

void make_template(Run& run, std::span<const int> row, int state, int common) {
  Compression& c = run.compression;
  const int E = run.classes.ecCount;
  const int k = ++c.templateCount;
  const int templateBase = k * E;
  if (templateBase + E >= c.templatePairCapacity) {
    while (templateBase + E >= c.templatePairCapacity) c.templatePairCapacity += kTemplateGrowth;
    ++run.reallocations;
    run.reallocate_array(c.templateRows, c.templatePairCapacity);
  }
  // The classes with a transition, ascending; class 256 (possible with 256
  // characters and no equivalence classes) is kept as 0, which the split reads
  // back as 256.
  std::vector<unsigned char> withTransition;
  for (int i = 1; i <= E; ++i) {
    if (row[at(i)] == 0) {
      c.templateRows[at(templateBase + i)] = 0;
    } else {
      withTransition.push_back(static_cast<unsigned char>(i & 0xff));
      c.templateRows[at(templateBase + i)] = common;
    }
  }
  if (run.options.metaEquivalenceClasses) class_ec_split(withTransition, c.metaNext, c.metaPrev, E, E > 255 ? 256 : 0);

  make_proto(run, std::span<const int>(c.templateRows).subspan(at(templateBase), at(E) + 1), -k, common);
  std::vector<int> difference(at(E) + 1, 0);
  const int count = tbldiff(run, row, c.firstProto, difference);
  make_entry(run, difference, E, state, -k, count);
}

// Places a single transition into the first free position at or after its symbol.
void place_single(Run& run, const Compression::Single& single) {
  Compression& c = run.compression;
  c.firstFree = std::max(c.firstFree, single.symbol);
  ensurePairs(run, c.firstFree);
  while (c.chk[at(c.firstFree)] != 0) ensurePairs(run, ++c.firstFree);
  c.base[at(single.state)] = c.firstFree - single.symbol;
  c.def[at(single.state)] = single.deflink;
  c.chk[at(c.firstFree)] = single.state;
  c.nxt[at(c.firstFree)] = single.target;
  if (c.firstFree > c.tableEnd) {
    c.tableEnd = c.firstFree++;
    ensurePairs(run, c.firstFree);
  }
}

}  // namespace

void init_tables(Run& run) {
  Compression& c = run.compression;
  const int E = run.classes.ecCount;
  run.allocate_array(c.nxt, c.pairCapacity);
  run.allocate_array(c.chk, c.pairCapacity);
  run.allocate_array(c.templateRows, c.templatePairCapacity);
  run.allocate_array(c.protoRows, kProtoSaveSize + E + 1);
  c.tableEnd = 0;
  c.firstFree = 1;
  c.templateCount = 0;
  c.singles.reserve(kSingleStackSize);
  if (run.options.metaEquivalenceClasses) {
    c.metaNext.assign(at(E) + 1, 0);
    c.metaPrev.assign(at(E) + 1, 0);
    for (int i = 1; i <= E; ++i) {
      c.metaPrev[at(i)] = i - 1;
      c.metaNext[at(i)] = i < E ? i + 1 : 0;
    }
  }
}

void make_entry(Run& run, std::span<const int> row, int width, int index, int deflink, int transitions) {
  Compression& c = run.compression;
  // With a jam default, a missing transition needs no slot.
  const auto counts = [&](int i) {
    const int entry = row[at(i)];
    return entry != kSameMarker && (entry != 0 || deflink != kJamMarker);
  };
  int minec = 1;
  while (minec <= width && !counts(minec)) ++minec;
  // The count can include a transition on NUL that went to the NUL table, so a
  // row may hold nothing to place although it counts a transition. Such a state
  // is no dead end (an interactive scanner stops at a jam base), so it gets an
  // empty base of its own.
  if (transitions == 0 || minec > width) {
    c.base[at(index)] = transitions == 0 && deflink == kJamMarker ? kJamMarker : 0;
    c.def[at(index)] = deflink;
    return;
  }
  if (transitions == 1) {
    stack_single(run, index, minec, row[at(minec)], deflink);
    return;
  }
  int maxec = width;
  while (maxec > 0 && !counts(maxec)) --maxec;

  int start = 0;
  if (transitions * 100 <= width * kInteriorFitPercentage) {
    // A sparse row: the first place from the first free slot on where all its
    // entries find free slots (never so low that the base would be negative).
    start = c.firstFree;
    while (start < minec) {
      ensurePairs(run, start + 1);
      for (++start; c.chk[at(start)] != 0; ensurePairs(run, ++start)) {
      }
    }
    ensurePairs(run, start + maxec - minec);
    for (int i = minec; i <= maxec; ++i) {
      if (!counts(i) || c.chk[at(start + i - minec)] == 0) continue;
      for (ensurePairs(run, ++start); c.chk[at(start)] != 0; ensurePairs(run, ++start)) {
      }
      ensurePairs(run, start + maxec - minec);
      i = minec - 1;
    }
  } else {
    start = std::max(c.tableEnd + 1, minec);
  }

  const int tableBase = start - minec;
  const int tableLast = tableBase + maxec;
  ensurePairs(run, tableLast);
  c.base[at(index)] = tableBase;
  c.def[at(index)] = deflink;
  for (int i = minec; i <= maxec; ++i) {
    if (!counts(i)) continue;
    c.nxt[at(tableBase + i)] = row[at(i)];
    c.chk[at(tableBase + i)] = index;
  }
  if (start == c.firstFree) {
    for (ensurePairs(run, ++c.firstFree); c.chk[at(c.firstFree)] != 0; ensurePairs(run, ++c.firstFree)) {
    }
  }
  c.tableEnd = std::max(c.tableEnd, tableLast);
}

void stack_single(Run& run, int state, int symbol, int target, int deflink) {
  Compression& c = run.compression;
  if (static_cast<int>(c.singles.size()) >= kSingleStackSize - 1)
    place_single(run, {state, symbol, target, deflink});
  else
    c.singles.push_back({state, symbol, target, deflink});
}

void build_state_row(Run& run, std::span<const int> row, int state, int transitions, int common, int commonCount) {
  Compression& c = run.compression;
  const int E = run.classes.ecCount;
  const int T = transitions;
  if (T * 100 < E * kProtoSizePercentage) {
    make_entry(run, row, E, state, kJamMarker, T);
    return;
  }

  // Two difference buffers: the best one so far survives the next comparison.
  std::vector<int> differences[2] = {std::vector<int>(at(E) + 1, 0), std::vector<int>(at(E) + 1, 0)};
  int best = 0;
  const bool checkCommon = commonCount * 100 > T * kCheckCommonPercentage;
  int candidate = c.firstProto;
  int difference = T;
  if (checkCommon) {
    for (int slot = c.firstProto; slot != 0; slot = c.protoNext[slot]) {
      if (c.protoCommon[slot] == common) {
        candidate = slot;
        difference = tbldiff(run, row, candidate, differences[best]);
        break;
      }
    }
  } else {
    // A state without a dominant target must never become a template.
    common = 0;
    if (c.firstProto != 0) difference = tbldiff(run, row, candidate, differences[best]);
  }

  if (difference * 100 > T * kFirstMatchDiffPercentage) {
    for (int slot = candidate; slot != 0; slot = c.protoNext[slot]) {
      const int d = tbldiff(run, row, slot, differences[1 - best]);
      if (d < difference) {
        best = 1 - best;
        difference = d;
        candidate = slot;
      }
    }
  }

  if (difference * 100 > T * kAcceptableDiffPercentage) {
    if (commonCount * 100 >= T * kTemplateSamePercentage) {
      make_template(run, row, state, common);
    } else {
      make_proto(run, row, state, common);
      make_entry(run, row, E, state, kJamMarker, T);
    }
    return;
  }
  make_entry(run, differences[best], E, state, c.protoState[candidate], difference);
  if (difference * 100 >= T * kNewProtoDiffPercentage) make_proto(run, row, state, common);
  // When the new proto took the used proto's slot, this leaves the queue as it is.
  move_to_front(run, candidate);
}

void place_template_rows(Run& run) {
  Compression& c = run.compression;
  const int E = run.classes.ecCount;
  const int D = run.dfa.stateCount;
  c.peakPairs = c.templateCount * E + c.tableEnd;
  const bool meta = run.options.metaEquivalenceClasses;
  c.metaClassCount = meta ? number_ecs(c.metaNext, c.metaPrev, E) : E;
  if (D + c.templateCount + 1 >= run.dfa.stateCapacity) {
    int capacity = run.dfa.stateCapacity;
    while (D + c.templateCount + 1 >= capacity) capacity += kStateGrowth;
    grow_state_tables(run, capacity);
  }

  std::vector<int> row(at(E) + 1, 0);
  for (int k = 1; k <= c.templateCount; ++k) {
    int transitions = 0;
    for (int j = 1; j <= E; ++j) {
      const int target = c.templateRows[at(k * E + j)];
      if (meta) {
        // Only a meta class's representative stands for it.
        if (c.metaPrev[at(j)] <= 0) continue;
        row[at(c.metaPrev[at(j)])] = target;
      } else {
        row[at(j)] = target;
      }
      if (target > 0) ++transitions;
    }
    // Templates default to the jam state: the scanner maps a class to its meta
    // class once it enters a template and never leaves the meta classes again.
    make_entry(run, row, c.metaClassCount, D + k + 1, kJamMarker, transitions);
  }
}

void flush_single_stack(Run& run) {
  Compression& c = run.compression;
  while (!c.singles.empty()) {
    const Compression::Single single = c.singles.back();
    c.singles.pop_back();
    place_single(run, single);
  }
}

void add_jam_row(Run& run) {
  Compression& c = run.compression;
  const int E = run.classes.ecCount;
  c.jamState = run.dfa.stateCount + 1;
  ++c.tableEnd;  // the slot of the end-of-buffer transition
  ensurePairs(run, c.tableEnd + E);
  c.nxt[at(c.tableEnd)] = run.dfa.eobState;
  c.chk[at(c.tableEnd)] = c.jamState;
  for (int i = 1; i <= E; ++i) {
    c.nxt[at(c.tableEnd + i)] = 0;
    c.chk[at(c.tableEnd + i)] = c.jamState;
  }
  c.jamBase = c.tableEnd;
  c.base[at(c.jamState)] = c.jamBase;
  c.def[at(c.jamState)] = 0;
  c.tableEnd += E;
  ++c.templateCount;
}

void place_full_speed(Run& run, std::span<const int> row, int state, int transitions) {
  Compression& c = run.compression;
  const int E = run.classes.ecCount;
  int position = 0;
  if (transitions > kMaxFullInteriorFit && c.tableEnd < 2) {
    position = 1;
  } else {
    const bool fromFirstFree = transitions <= kMaxFullInteriorFit;
    int i = fromFirstFree ? c.firstFree : c.tableEnd - E;
    for (;;) {
      ensurePairs(run, i + E);
      // A state needs two free slots in a row below its base: its action
      // number and its end-of-buffer entry.
      for (;;) {
        if (c.chk[at(i - 1)] == 0) {
          if (c.chk[at(i)] == 0) break;
          i += 2;
        } else {
          ++i;
        }
        ensurePairs(run, i + E);
      }
      if (fromFirstFree) c.firstFree = i + 1;
      bool fits = true;
      for (int k = 1; k <= E && fits; ++k)
        if (row[at(k)] != 0 && c.chk[at(i + k)] != 0) fits = false;
      if (fits) break;
      ++i;
    }
    position = i;
  }
  ensurePairs(run, position + E);
  c.base[at(state)] = position;
  c.chk[at(position - 1)] = 1;
  c.chk[at(position)] = 1;
  for (int k = 1; k <= E; ++k) {
    if (row[at(k)] == 0) continue;
    c.chk[at(position + k)] = k;
    c.nxt[at(position + k)] = row[at(k)];
  }
  c.tableEnd = std::max(c.tableEnd, position + E);
}

}  // namespace VeduDaviz
