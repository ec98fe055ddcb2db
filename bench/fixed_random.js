// The generators' source of randomness: a xorshift sequence from a fixed
// seed, so that every run of a benchmark times the same input.
'use strict';

function fixedRandom(seed) {
  let state = seed;
  // The next number in [0, 1).
  const next = () => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state / 4294967296;
  };
  return {
    next,
    pick: (list) => list[Math.floor(next() * list.length)],
    int: (n) => Math.floor(next() * n),
  };
}

module.exports = { fixedRandom };
