// The text around every page script as it runs (src/channel/js/wrapper.js,
// which the program wraps its scripts with too): `body` in its place, the
// constants as `{}`. `bodyLine` is the line of the result where the body starts.
export const bodyPlace = "/* script */";
export const protocolPlace = "/* protocol */";

export function wrap(wrapper, body) {
  const at = wrapper.indexOf(bodyPlace);
  const constants = wrapper.indexOf(protocolPlace);
  if (at < 0 || constants < at) throw new Error("the page script wrapper has no places for the script and its constants");
  const text = wrapper.slice(0, at) + body + wrapper.slice(at + bodyPlace.length, constants) + "{}"
    + wrapper.slice(constants + protocolPlace.length);
  return { text, bodyLine: wrapper.slice(0, at).split("\n").length };
}
