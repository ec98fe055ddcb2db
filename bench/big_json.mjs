// The benches' large one-line JSON: an array of small records, about
// `megabytes` MB of text.
export function bigJson(megabytes) {
  const items = [];
  for (let i = 0; i < Math.round(megabytes * 17500); i++) items.push({ id: i, name: `item ${i}`, tags: ["alpha", "beta"] });
  return JSON.stringify(items);
}
