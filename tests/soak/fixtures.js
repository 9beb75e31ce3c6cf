// What a person drops: loose files, a folder with a subfolder, a ZIP. Every
// file has a name and content no other file of the run has, so that a row,
// a kept path or an arrival names exactly one of them.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const EXTENSIONS = ['txt', 'md', 'csv'];
// Mostly notes; now and then a file large enough to be cut partway by a kill.
const SMALL_BYTES = [512, 48 * 1024];
const LARGE_BYTES = [1024 * 1024, 3 * 1024 * 1024];
const LARGE_SHARE = 0.08;

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

export class FileFactory {
  #root;
  #random;
  #made = 0;

  // random: a stream of its own, so that content replays with the seed.
  constructor(root, random) {
    this.#root = root;
    this.#random = random;
  }

  // A file as the run knows it: its name (unique in the run), content digest
  // and size, and where it lies or what holds it.
  async #content(folder) {
    this.#made += 1;
    const name = `f${String(this.#made).padStart(5, '0')}-${this.#random.int(0, 0xffff).toString(16)}.${this.#random.pick(EXTENSIONS)}`;
    const [lowest, highest] = this.#random.chance(LARGE_SHARE) ? LARGE_BYTES : SMALL_BYTES;
    const bytes = this.#random.bytes(this.#random.int(lowest, highest));
    const path = join(folder, name);
    await writeFile(path, bytes);
    return { name, path, size: bytes.length, sha256: sha256(bytes) };
  }

  async #folderOf(count, where) {
    const files = [];
    for (let i = 0; i < count; i += 1) files.push(await this.#content(where));
    return files;
  }

  #newFolder(kind) {
    return join(this.#root, `${kind}-${String(this.#made + 1).padStart(5, '0')}`);
  }

  // Each returns { dropped: [paths dropped on the window], files }.
  async looseFiles(count) {
    const folder = this.#newFolder('loose');
    await mkdir(folder, { recursive: true });
    const files = await this.#folderOf(count, folder);
    return { dropped: files.map((file) => file.path), files };
  }

  // Some files at the top, the rest in a subfolder: a walk reaches both.
  async folder(count) {
    const folder = this.#newFolder('folder');
    const inner = join(folder, 'inner');
    await mkdir(inner, { recursive: true });
    const top = Math.ceil(count / 2);
    const files = [...(await this.#folderOf(top, folder)), ...(await this.#folderOf(count - top, inner))];
    return { dropped: [folder], files: files.map((file) => ({ ...file, container: folder })) };
  }

  // The entries are packed from a staging folder that is removed after: the
  // app unpacks them again into a place of its own.
  async zip(count) {
    const staging = this.#newFolder('staging');
    await mkdir(staging, { recursive: true });
    const files = await this.#folderOf(count, staging);
    const archive = `${staging.replace('staging-', 'archive-')}.zip`;
    await run('7zz', ['a', '-tzip', '-bd', '-mx=1', archive, ...files.map((file) => file.name)], { cwd: staging });
    await rm(staging, { recursive: true, force: true });
    return { dropped: [archive], files: files.map(({ path: _gone, ...file }) => ({ ...file, container: archive })) };
  }
}
