// The files the app keeps to offer at its next start, read as the app reads
// them: the saved list without the files noted as sent since.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

async function readOr(path, fallback) {
  try {
    return await readFile(path, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return fallback;
    throw error;
  }
}

// stateFolder: the app's folder beside its log. Each entry is
// { filePath, archivePath?, entryName? }.
export async function keptUploads(stateFolder) {
  const list = await readOr(join(stateFolder, 'pending-uploads.json'), null);
  if (list === null) return [];
  const sent = new Set(
    (await readOr(join(stateFolder, 'pending-uploads.sent'), ''))
      .split('\n')
      .flatMap((line) => {
        try {
          return [JSON.parse(line)];
        } catch {
          return []; // a torn last line, as the app skips it
        }
      }),
  );
  return JSON.parse(list).uploads.filter((upload) => !sent.has(upload.filePath));
}
