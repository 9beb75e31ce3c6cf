// The types the core accepts (plus ZIP, which it unpacks). The drop zone's
// resting subtitle and the file dialog's filter show the same list.
export const UPLOAD_EXTENSIONS = [
  'pdf', 'docx', 'doc', 'txt', 'md', 'csv', 'xlsx', 'pptx', 'html', 'epub',
  'png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'tiff',
  'mp3', 'wav', 'm4a', 'mp4', 'mov', 'webm', 'zip',
];

export const readySubtitle = UPLOAD_EXTENSIONS.join(', ');
