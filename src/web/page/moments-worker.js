// Save GIF's worker: a second instance of the module (its own globals, its
// own /data), which records a run headless on the virtual clock with the
// recorder of i3demo --record, while the page's own run goes on.
//
// In:  { files: [[name, bytes or null]...], keys: bytes of a key script,
//        ticks: the last tick }
// Out: { type: 'progress', ticks } on the way, then { type: 'done', gif:
//      bytes or null } or { type: 'error', message }.
'use strict';

var Module = {
  noInitialRun: true,
  print: () => {},
  printErr: text => console.warn(text),
  onGifProgress: ticks => postMessage({ type: 'progress', ticks }),
};
const runtime = new Promise(resolve => { Module.onRuntimeInitialized = resolve; });
importScripts('i3demo.js');

function installData(files) {
  const FS = Module.FS;
  if (!FS.analyzePath('/data').exists) FS.mkdir('/data');
  for (const [name, bytes] of files) {
    if (!/^[a-z0-9]+\.[a-z]{3}$/.test(name)) throw new Error(`'${name}' is not a data file's name`);
    const path = `/data/${name}`;
    if (FS.analyzePath(path).exists) FS.unlink(path);
    if (bytes) FS.writeFile(path, bytes);
  }
}

function cString(ptr) {
  const heap = Module.HEAPU8;
  let end = ptr;
  while (heap[end] !== 0) ++end;
  return new TextDecoder().decode(heap.subarray(ptr, end));
}

function setScript(bytes) {
  const name = new TextEncoder().encode('keys');
  const text = Module._makers_buffer(0, bytes.length);
  Module.HEAPU8.set(bytes, text);
  const label = Module._makers_buffer(1, name.length);
  Module.HEAPU8.set(name, label);
  if (!Module._makers_set_script()) throw new Error(cString(Module._makers_error()));
}

onmessage = async e => {
  try {
    await runtime;
    const { files, keys, ticks } = e.data;
    installData(files);
    setScript(keys);
    const size = Module._moments_gif(ticks);
    if (!size) {
      postMessage({ type: 'done', gif: null });
      return;
    }
    const ptr = Module._moments_gif_bytes();
    const gif = Module.HEAPU8.slice(ptr, ptr + size);
    postMessage({ type: 'done', gif }, [gif.buffer]);
  } catch (err) {
    postMessage({ type: 'error', message: String((err && err.message) || err) });
  }
};
