/*
 * Loads, changes and saves one picture row of ML_IMAGE for the image editor. Load fills an Image
 * from the row, or gives a new ID when none is passed. TakeFile reads a picked file into the
 * Image, converting BMP files to JPEG through PictureFile. Clear empties the Image. Save then
 * replaces the stored row with a cached delete and insert sent together.
 */
#include "admin/zimage_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_image.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

const KvTextTable& TImageRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Image Editing", "Image Editing"},
      {"lbl_imageid", "图片编号", "Image ID"},
      {"lbl_path", "图片文件", "Image File"},
      {"lbl_width", "宽度", "Width"},
      {"lbl_height", "高度", "Height"},
      {"select_image", "Select Image", "Select Image"},
      {"filters", "JPEG files (*.jpg *.jpeg);;BMP files (*.bmp)", "JPEG files (*.jpg *.jpeg);;BMP files (*.bmp)"},
      {"image_size", "Image Size : ", "Image Size : "},
      {"btn_clear", "Clear Picture", "Clear Picture"},
      {"btn_save", "保存", "Save"},
      {"btn_save.hint", "Ctrl-Enter: 保存并退出( Accept )", "Ctrl-Enter: Save and close ( Accept )"},
      {"btn_reject", "退出", "Reject"},
      {"btn_reject.hint", "Esc: 退出( Reject )", "Esc: Close ( Reject )"},
      {"edit_mode", "Edit Mode", "Edit Mode"},
      {"view_mode", "View Mode only", "View Mode only"},
      // Not worded by the framework: a picked file that cannot be used.
      {"bad_file", "不能读取图片文件 %1!", "Cannot read the picture file %1!"},
  };
  return texts;
}

QString TImageRules::Text(const char* key) const { return Texts().Get(key, SessionLanguage()); }

TImageRules::TImageRules(KvContext context) : ctx_(context) {}

TImageRules::Image TImageRules::Load(const QString& imageId) const {
  Image image;
  image.id = imageId.trimmed();
  // With a blank ID, a new key from the "genno" generator becomes the ID and the database is not
  // queried.
  if (image.id.isEmpty()) {
    image.id = zsub::GetNewKey(QStringLiteral("genno"));
    return image;
  }
  const KvContext::Query q = ctx_.Select(
      QStringLiteral("select Description,ContentWidth,ContentHeight,ImageContent from ML_image where ImageID=") +
      kvsql::Quote(image.id));
  // When no row matches, the image keeps only its ID, with an empty path, zero size and no
  // picture.
  if (!q->HasRows()) return image;
  image.path = q->AsString(QStringLiteral("Description")).trimmed();
  image.width = q->AsInteger(QStringLiteral("ContentWidth"));
  image.height = q->AsInteger(QStringLiteral("ContentHeight"));
  image.picture = q->FieldByName(QStringLiteral("ImageContent")).toByteArray();
  return image;
}

QString TImageRules::PictureFile(const QString& path) const {
  // The suffix test ignores case, so ".BMP" is converted too. Every other file is used as it is.
  if (QFileInfo(path).suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0) return path;
  QString folder = ctx_.Session().RptTempPath();
  if (folder.isEmpty()) folder = QDir::tempPath();
  QDir().mkpath(folder);
  // The name is fixed, so each conversion overwrites the previous one in the same folder.
  const QString jpeg = QDir(folder).filePath(QStringLiteral("bmp2jpg.jpg"));
  if (!zsub::BitmapToJpeg(path, jpeg)) throw zsub::UserError(Text("bad_file").arg(path));
  return jpeg;
}

void TImageRules::TakeFile(Image& image, const QString& path) const {
  QFile file(PictureFile(path));
  // The error names the picked path, even when the file that failed to open is the converted JPEG.
  if (!file.open(QIODevice::ReadOnly)) throw zsub::UserError(Text("bad_file").arg(path));
  image.picture = file.readAll();
  // The stored path is the picked file, not the temporary JPEG the bytes came from.
  image.path = path;
}

void TImageRules::Clear(Image& image) {
  image.path.clear();
  image.picture.clear();
}

QString TImageRules::Save(const Image& image) {
  const QString id = image.id.trimmed();
  // A blank ID touches no row and returns empty.
  if (id.isEmpty()) return QString();
  // The old row's delete and the new row's insert go in one ExecCacheSQL,
  // so a refused insert leaves the document's picture as it was.
  TdbOClientDataset ds;
  ds.setObjectName(QStringLiteral("cds_image"));
  ds.ServerTableName = QStringLiteral("ML_IMAGE");
  ds.KeyFieldNames = {QStringLiteral("IMAGEID")};
  ds.FunctionCode = QStringLiteral("SQL");
  ds.Filter = QStringLiteral("ImageID=") + kvsql::Quote(id);
  // With cached updates, the Delete and Append below are held on the client. ApplyUpdates then
  // sends them together.
  ds.CachedUpdates = true;
  ds.ClientConnection = ctx_.connection;
  ds.OnDataDone = HandleRequestError;
  if (!ds.Open()) throw zsub::Abort();
  if (ds.HasRows()) ds.Delete();
  // Whether a row is written depends on the path, not on the bytes. A blank path only deletes the
  // old row.
  const bool keep = !image.path.trimmed().isEmpty();
  if (keep) {
    const QString user = ctx_.Session().UserCode();
    ds.Append();
    ds.SetFieldValue(QStringLiteral("IMAGEID"), id);
    ds.SetFieldValue(QStringLiteral("DESCRIPTION"), image.path);
    ds.SetFieldValue(QStringLiteral("CONTENTWIDTH"), image.width);
    ds.SetFieldValue(QStringLiteral("CONTENTHEIGHT"), image.height);
    // An empty picture leaves IMAGECONTENT unset in the new row.
    if (!image.picture.isEmpty()) ds.SetFieldValue(QStringLiteral("IMAGECONTENT"), image.picture);
    ds.SetFieldValue(QStringLiteral("FIRSTSTAFF"), user);
    ds.SetFieldValue(QStringLiteral("LASTSTAFF"), user);
    zsub::StampAudit(&ds);
    ds.Post();
  }
  if (!ds.ApplyUpdates()) throw zsub::Abort();
  return keep ? id : QString();
}
