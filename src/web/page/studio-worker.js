// Make a set's worker: the studio module (studio.js, studio.wasm), fetched
// the first time a maker asks for it, builds a set with game15 build-set's
// own code while the page's run goes on. The page ends the worker to
// cancel a build.
//
// Its file system holds the maker's files and nothing else: the runtime's
// own folders and devices (/dev/tty, /dev/urandom, /dev/stdin, /proc, /tmp)
// are taken away before the first build, and each build starts from an
// empty root with the set at /NAME; the studio reads no file outside it.
//
// In:  { name, files: [[path inside the set, bytes]...], palette: { name,
//      bytes } or null (written beside the set, for --palette) }
// Out: { type: 'loading', got, total } while the module comes (total 0 when
//      the server does not say), { type: 'read', path } for each file the
//      build reads, then { type: 'done', status, text, files: [[name,
//      bytes]...] or null, big: whether its memory grew past 64 MiB } or
//      { type: 'error', message }.
'use strict';

const MODULE_FILE = 'studio.wasm';
const KEEP_BYTES = 64 << 20;

// The module's bytes, fetched with a word of how far it has come.
async function fetchModule() {
  const response = await fetch(MODULE_FILE);
  if (!response.ok) throw new Error(`${MODULE_FILE}: ${response.status} ${response.statusText}`);
  const length = Number(response.headers.get('content-length'));
  // A compressed answer's length is not the length of what is read.
  const total = response.headers.get('content-encoding') || !length ? 0 : length;
  const reader = response.body.getReader();
  const chunks = [];
  let got = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    got += value.length;
    postMessage({ type: 'loading', got, total });
  }
  const bytes = new Uint8Array(got);
  let at = 0;
  for (const c of chunks) {
    bytes.set(c, at);
    at += c.length;
  }
  return bytes;
}

let failed = null;
var Module = {
  print: () => {},
  printErr: text => console.warn(text),
  onStudioRead: path => postMessage({ type: 'read', path }),
  instantiateWasm(imports, ready) {
    fetchModule()
      .then(bytes => WebAssembly.instantiate(bytes, imports))
      .then(({ instance, module }) => ready(instance, module))
      .catch(err => failed(new Error(`the studio could not be loaded (${err.message || err})`)));
    return {};
  },
};
const runtime = new Promise((resolve, reject) => {
  Module.onRuntimeInitialized = resolve;
  failed = reject;
});
runtime.catch(() => {}); // said to the page by the build that waits for it
importScripts('studio.js');

// What a file system call that failed says: the runtime's errors carry
// only a number.
const fsError = (what, path, err) =>
  new Error(`${what} ${path}: ${err && err.errno !== undefined ? `error ${err.errno}` : err}`);

// Removes `path` and all it holds (a mounted folder is unmounted first).
function removeTree(FS, path) {
  try {
    const look = () => FS.lookupPath(path, { follow: false, follow_mount: false }).node;
    let node = look();
    if (node.mount.root === node && node.mount.mountpoint === path) {
      // A mount's root, found by name in front of the folder it is mounted
      // on (/proc/self/fd's is): forgotten, so that the folder is found.
      FS.destroyNode(node);
      node = look();
    }
    if (FS.isMountpoint(node)) FS.unmount(path);
    const mode = FS.lstat(path).mode;
    if (FS.isDir(mode)) {
      for (const name of FS.readdir(path))
        if (name !== '.' && name !== '..') removeTree(FS, `${path}/${name}`);
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  } catch (err) {
    throw err instanceof FS.ErrnoError ? fsError('cannot remove', path, err) : err;
  }
}

// An empty root: nothing but what the build is given.
function emptyRoot(FS) {
  FS.chdir('/');
  for (const name of FS.readdir('/'))
    if (name !== '.' && name !== '..') removeTree(FS, `/${name}`);
  const left = FS.readdir('/').filter(n => n !== '.' && n !== '..');
  if (left.length) throw new Error(`the studio's file system still holds ${left.join(', ')}`);
}

function mkdirs(FS, path) {
  let at = '';
  for (const part of path.split('/').filter(Boolean)) {
    at += '/' + part;
    if (!FS.analyzePath(at).exists) FS.mkdir(at);
  }
}

// A name the page gives: one plain name, a path of plain names inside it.
const plainName = n => typeof n === 'string' && n !== '' && n !== '.' && n !== '..' &&
                       !n.includes('/') && !n.includes('\0');
const plainPath = p => typeof p === 'string' && p.split('/').every(plainName);

function setBuffer(alloc, text) {
  const bytes = new TextEncoder().encode(text);
  Module.HEAPU8.set(bytes, alloc(bytes.length));
}

function build(FS, name, files, palette) {
  if (!plainName(name)) throw new Error(`'${name}' is not a folder's name`);
  if (palette && (!plainName(palette.name) || palette.name === name))
    throw new Error(`'${palette.name}' is not a palette file's name`);
  emptyRoot(FS);
  mkdirs(FS, `/${name}`);
  for (const [rel, bytes] of files) {
    if (!plainPath(rel)) throw new Error(`'${rel}' is not a path inside the set`);
    const at = `/${name}/${rel}`;
    mkdirs(FS, at.slice(0, at.lastIndexOf('/')));
    FS.writeFile(at, bytes);
  }
  if (palette) FS.writeFile(`/${palette.name}`, palette.bytes);
  setBuffer(Module._studio_buffer, name);
  setBuffer(Module._studio_palette_buffer, palette ? palette.name : '');
  const status = Module._studio_build_set();
  const ptr = Module._studio_text();
  const text = new TextDecoder().decode(Module.HEAPU8.subarray(ptr, ptr + Module._studio_text_size()));
  let built = null;
  if (status === 0) {
    const out = `/${name}-data`;
    built = FS.readdir(out).filter(n => n !== '.' && n !== '..').sort()
      .map(n => [n, FS.readFile(`${out}/${n}`)]);
  }
  emptyRoot(FS);
  return { status, text, files: built };
}

onmessage = async e => {
  try {
    await runtime;
    const { name, files, palette } = e.data;
    const result = build(Module.FS, name, files, palette || null);
    // Whether the build grew the module's memory (which never shrinks)
    // past KEEP_BYTES, as a big sheet does.
    const big = Module.HEAPU8.length > KEEP_BYTES;
    postMessage({ type: 'done', ...result, big },
                result.files ? result.files.map(([, bytes]) => bytes.buffer) : []);
  } catch (err) {
    postMessage({ type: 'error', message: String((err && err.message) || err) });
  }
};
