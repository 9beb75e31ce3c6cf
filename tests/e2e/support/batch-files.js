// Files for a batch, and what the development backend holds of them: enough
// to say that every file arrived, intact, exactly once.
import { createHash, randomBytes } from 'node:crypto';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const byNameThenDigest = (a, b) => a.name.localeCompare(b.name) || a.sha256.localeCompare(b.sha256);

// Writes files of `size` random bytes under `folder`, one per name; random,
// so that no two can be taken for each other.
export async function writeRandomFiles(folder, names, size) {
  await mkdir(folder, { recursive: true });
  const files = [];
  for (const name of names) {
    const bytes = randomBytes(size);
    const path = join(folder, name);
    await writeFile(path, bytes);
    files.push({ path, name, size, sha256: sha256(bytes) });
  }
  return files;
}

// The backend's uploads as name, size and digest, in a fixed order: equal
// to expectedArrivals(files) when each of `files` arrived once and nothing else did.
export async function arrivals(server) {
  const received = await server.uploads();
  return received.map(({ name, size, sha256: digest }) => ({ name, size, sha256: digest })).sort(byNameThenDigest);
}

export function expectedArrivals(files) {
  return files.map(({ name, size, sha256: digest }) => ({ name, size, sha256: digest })).sort(byNameThenDigest);
}
