// Seeded choices: the same seed gives the same sequence of numbers, so a run
// can be replayed. Each purpose draws from a stream of its own (fork), so
// that drawing more for one (say, a larger file) does not shift the others.

// FNV-1a, to turn a seed and a label into a 32-bit start.
function hash32(text) {
  let hash = 0x811c9dc5;
  for (const char of text) {
    hash ^= char.codePointAt(0);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash;
}

// mulberry32: small, fast and well spread for test choices.
function mulberry32(start) {
  let state = start >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function createRandom(seed, label = 'root') {
  const next = mulberry32(hash32(`${seed}/${label}`));
  const random = {
    // Uniform in [0, 1).
    next,
    // An integer from lowest to highest, both included.
    int: (lowest, highest) => lowest + Math.floor(next() * (highest - lowest + 1)),
    chance: (probability) => next() < probability,
    pick: (items) => items[Math.floor(next() * items.length)],
    // One of `items` with the chance its weight gives it.
    weighted(items, weightOf) {
      const total = items.reduce((sum, item) => sum + weightOf(item), 0);
      let point = next() * total;
      for (const item of items) {
        point -= weightOf(item);
        if (point < 0) return item;
      }
      return items[items.length - 1];
    },
    bytes(count) {
      const words = new Uint32Array(Math.ceil(count / 4));
      for (let i = 0; i < words.length; i += 1) words[i] = next() * 4294967296;
      return Buffer.from(words.buffer, 0, count);
    },
    fork: (purpose) => createRandom(seed, `${label}/${purpose}`),
  };
  return random;
}
