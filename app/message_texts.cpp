/*
 * Holds the program's user-visible texts as string variables and reloads them when a language is
 * applied. One compile-time table, kRows, ties a section, a key, a variable and a Turkish default
 * together. Each variable takes its starting value from that table, and LoadMessageTexts walks the
 * same table to reset the variables and then replace them with translations. The variables are
 * globals that change in place, so a text copied before a reload keeps the old language. A new
 * text needs both a row and a QV_TEXT line; a line without a row does not compile.
 */
#include "app/message_texts.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/lang_manager.h"
#include "platform/text/ascii.h"

namespace qv {
namespace {

// The variable's name doubles as the key looked up in the language, because #key and &key come
// from one argument. Renaming a variable therefore renames its key: a language that still has the
// old one no longer matches, and the text stays at its default.
#define QV_TEXT_ROW(section, key, text) (TMessageTextRow{section, #key, &key, text})

// The load order; the defaults of the variables are taken from here.
constexpr std::array kRows{
    QV_TEXT_ROW("MainForm", SaveFullScreen, "Tümüyle Kaydet"),
    QV_TEXT_ROW("MainForm", SaveSelectedScreen, "Seçili Alanı Kaydet"),
    QV_TEXT_ROW("MainForm", SilentModOn, "Sessiz Modu Aç"),
    QV_TEXT_ROW("MainForm", SilentModOff, "Sessiz Modu Kapat"),
    QV_TEXT_ROW("MainForm", WarningMsg, "Uyarı!"),
    QV_TEXT_ROW("MainForm", DownloadUpgrade, "Yeni sürüm bulundu. İndirmek ister misiniz ?"),
    QV_TEXT_ROW("MainForm", ErrorImgType, "Bu bir resim dosyası değil veya erişim ihlali"),
    QV_TEXT_ROW(
        "MainForm", BalloonDesc,
        "%s Kısayolunu kullanarak veya bu simgeye çift tıklayarak ekran görüntüsü alabilirsiniz"),
    QV_TEXT_ROW("MainForm", SilentBalloon,
                "Bu özellik ekran görüntüsünü çektiğinizde görüntüyü sessiz modlara ekleyerek "
                "görüntüleri hızlıca yakalamanızı sağlar."),
    QV_TEXT_ROW("MainForm", UploadBusyBalloon,
                "Bir yükleme sürüyor: yükleme penceresi kapandığında yeniden deneyin."),
    QV_TEXT_ROW("MainForm", SelectArea, "Lütfen yüklemek için alan seçin"),
    QV_TEXT_ROW("MainForm", NoUpdate,
                "En son sürümü kullanıyorsunuz. Güncelleme bulunduğunda sizi haberdar edeceğiz."),
    QV_TEXT_ROW("MainForm", NotPreDefinOption,
                "Ön tanımlı bir ayar tanımlanmadığından bu seçenek kullanılamaz."),
    QV_TEXT_ROW("MainForm", DisplayStr, "Ekran"),
    QV_TEXT_ROW("MainForm", MonitorSettingsSaveDiscError, "Monitör ayarları diske kaydedilemedi."),
    QV_TEXT_ROW("MainForm", GlobalFileNotFound, "Dosya silinmiş veya taşınmış"),
    QV_TEXT_ROW("MainForm", FileExistsReplace, "%s zaten var.\nÜzerine yazılsın mı?"),
    QV_TEXT_ROW("MainForm", ScreenCopyFailed,
                "Ekran görüntüsü alınamadı. Ekran kilitliyken veya güvenli masaüstü "
                "açıkken ekran kopyalanamaz."),
    QV_TEXT_ROW("MainForm", GlobalErrorTitle, "Hata"),
    QV_TEXT_ROW("MainForm", SaveFileError, "Dosya kaydedilemedi:\r\n%s\r\n%s"),
    QV_TEXT_ROW("MainForm", SaveFolderUnusable,
                "Kayıt klasörü oluşturulamıyor veya kullanılamıyor:\r\n%s\r\n\r\nKaydetmek "
                "için ayarlardan başka bir kayıt klasörü seçin."),
    // Files and settings from outside.
    QV_TEXT_ROW("MainForm", ImageTooLargeToUpload,
                "Bu dosya yüklenemeyecek kadar büyük (%s). En fazla %s yüklenebilir."),
    QV_TEXT_ROW("MainForm", SavePathInvalid,
                "Kayıtlı kayıt klasörünün adı geçersiz karakterler içeriyor. Varsayılan kayıt "
                "klasörü kullanılıyor:\r\n%s"),
    QV_TEXT_ROW("FormSizeMove", WidthCanGreaterThanZero, "Genişlik sıfır (0)'dan büyük olmalıdır."),
    QV_TEXT_ROW("FormSizeMove", HeightCanGreaterThanZero,
                "Yükseklik sıfır (0)'dan büyük olmalıdır."),
    QV_TEXT_ROW("FormSizeMove", WidthNotGreaterThanScreenW,
                "Genişlik, ekran genişliğinden (%d px) büyük olamaz."),
    QV_TEXT_ROW("FormSizeMove", HeightNotGreaterThanScreenH,
                "Yükseklik, ekran yüksekliğinden (%d px) büyük olamaz."),
    QV_TEXT_ROW("FormSizeMove", LeftOutScreen,
                "Sol Konum ekran dışına çıktı. Girilen genişliğe göre en fazla %d px girilebilir."),
    QV_TEXT_ROW(
        "FormSizeMove", TopOutScreen,
        "Üst Konum ekran dışına çıktı. Girilen yüksekliğe göre en fazla %d px girilebilir."),
    QV_TEXT_ROW("Silent", SilentOpenLink, "Linki Aç"),
    QV_TEXT_ROW("Silent", SilentEditLink, "Düzenle"),
    QV_TEXT_ROW("Silent", SilentSaveLink, "Kaydet"),
    QV_TEXT_ROW("Silent", SilentDelLink, "Sil"),
    QV_TEXT_ROW("Silent", SilentGetLink, "Link Al"),
    QV_TEXT_ROW("Silent", SilentNoYetGetLink, "<Link Alınmamış>"),
    QV_TEXT_ROW("Silent", SilentDelAllObj, "Silmek istediğinize emin misiniz ?"),
    QV_TEXT_ROW("Silent", SilentDelAllObjCap, "?"),
    QV_TEXT_ROW("Silent", SilentCaption, "Sessiz Modlar"),
    QV_TEXT_ROW("Silent", SilentDelAllObjConfirm,
                "Silmek istediğinize emin misiniz ?\r\nBu işlem görüntüyü sadece buradan siler "
                "kalıcı olarak silinmez."),
    QV_TEXT_ROW("ControlPnl", HotkeyInvalidStr,
                "Kısayol girişlerinden biri boş veya geçersiz.\r\nKullanmak istemediğiniz kısayol "
                "varsa yanındaki işareti kaldırabilirsiniz."),
    QV_TEXT_ROW("ControlPnl", HotkeyNeedsModifier,
                "Bir kısayol Ctrl, Alt veya Win tuşunu içermelidir; yalnızca Print Screen, Pause, "
                "F1-F24 gibi yazı yazmayan tuşlar tek başına kullanılabilir."),
    QV_TEXT_ROW("ControlPnl", InvalidRecordTime,
                "Kayıt süresi 2 ile 12 saniye arasında olmalıdır."),
    QV_TEXT_ROW("ControlPnl", InvalidLoopCount, "Döngü sayısı 0 ile 100 arasında olmalıdır."),
    QV_TEXT_ROW("ControlPnl", HotkeyAlreadyUsed,
                "Bir kısayol birden fazla tanımlanamaz.\r\nLütfen her görev için farklı kısayol "
                "tanımlayarak düzeltiniz."),
    QV_TEXT_ROW("ControlPnl", SettingsFormName, "Ayarlar"),
    QV_TEXT_ROW("ControlPnl", GridLink, "Link"),
    QV_TEXT_ROW("ControlPnl", GridTitle, "Başlık"),
    QV_TEXT_ROW("ControlPnl", GridDate, "Tarih"),
    QV_TEXT_ROW("ControlPnl", OriginalOutputSize, "Orjinal çözünürlük"),
    QV_TEXT_ROW("ControlPnl", NoUpdate,
                "En son sürümü kullanıyorsunuz. Güncelleme bulunduğunda sizi haberdar edeceğiz."),
    QV_TEXT_ROW("ControlPnl", UseColorQuantizationAndDitheringWarning,
                "Bu seçeneğin seçili olması, GIF ekran kaydı oluşturulurken görüntü karelerinin "
                "kalitesini seçtiğiniz ayara bağlı olarak daha iyi optimize eder, fakat görüntü "
                "karelerinin Encoding zamanı uzayacaktır."),
    QV_TEXT_ROW(
        "ControlPnl", RemoveDuplicateFrameWarning,
        "Bu seçeneğin seçili olması, görüntü kareleri yakalanırken aynı olan kareleri silerek GIF "
        "dosya boyutunu küçültür ve GIF görüntüsünde herhangi bir değişiklik olmaz."),
    QV_TEXT_ROW("ControlPnl", MonitorAnyNoSelectedWarning,
                "Hiç bir monitör seçmediniz. Ekran görüntüsü almak için en az bir monitör seçmeniz "
                "gerekir."),
    QV_TEXT_ROW(
        "ControlPnl", InvalidOutputSize,
        "Geçersiz çözünürlük. [Genişlik]x[Yükseklik] şeklinde yazılmalıdır. (örnek: 1920x1080)"),
    QV_TEXT_ROW("ControlPnl", OutputSizeTooLarge,
                "Bu çözünürlük çok büyük: bir GIF karesinde 1920 x 1080'den fazla piksel olamaz "
                "(hangi biçimde olursa olsun) ve hiçbir kenarı 8192'den uzun olamaz."),
    QV_TEXT_ROW("ControlPnl", PrimaryScreenHint, "Bu monitör, şu anda birincil ekranınız."),
    QV_TEXT_ROW("ControlPnl", ResolutionHint, "Çözünürlük:"),
    QV_TEXT_ROW("ControlPnl", UpdateCheckFailedMsg, "Güncelleme denetlenemedi: %s"),
    QV_TEXT_ROW("ControlPnl", LinkNotDeletable,
                "Bu linkin silme anahtarı yok; görüntü siteden silinemez."),
    QV_TEXT_ROW("ControlPnl", LinkHistoryUnreadable,
                "Link geçmişi dosyası okunamıyor:\r\n%s\r\n%s"),
    QV_TEXT_ROW("ControlPnl", LinkDeletedLineKept,
                "Görüntü siteden silindi, fakat satırı link geçmişinden kaldırılamadı: %s"),
    QV_TEXT_ROW("UploadForm", ErrorUploadMsg,
                "Görüntü yüklenemedi lütfen daha sonra tekrar deneyiniz."),
    QV_TEXT_ROW(
        "UploadForm", OutOfService,
        "Hizmet şu anda servis dışı olduğundan kullanılamıyor lütfen daha sonra tekrar deneyiniz."),
    QV_TEXT_ROW("UploadForm", ConnectionError, "Bağlantı hatası oluştu tekrar deniyor %d / %d"),
    QV_TEXT_ROW("UploadForm", UploadCaption, "Yükleniyor..."),
    QV_TEXT_ROW("UploadForm", UploadedCaption, "Yüklendi"),
    QV_TEXT_ROW("UploadForm", DeleteConnectionError,
                "Bağlantı hatası oluştu, linki kontrol edip tekrar deneyiniz."),
    QV_TEXT_ROW("UploadForm", DeletedImage, "Görüntü Başarıyla silindi."),
    QV_TEXT_ROW("UploadForm", NotDeletedImage,
                "Bilinmeyen bir problemden dolayı görüntü silinemedi lütfen tekrar deneyiniz."),
    QV_TEXT_ROW("UploadForm", NoUploadService,
                "Yükleme hizmeti ayarlanmamış. Yükleme sunucusunu ve hizmetin sitesini "
                "HKEY_CURRENT_USER\\Software\\Qvarlix anahtarındaki UploadServerHost ve "
                "ServiceSiteHost değerlerine yazın."),
    QV_TEXT_ROW("UploadForm", ImageNotOnHost,
                "Görüntü sitede bulunamadı, daha önce silinmiş olabilir."),
    QV_TEXT_ROW("UploadForm", DeletingImage, "Görüntü siteden siliniyor..."),
    QV_TEXT_ROW("UploadForm", DeleteFailed, "Görüntü siteden silinemedi."),
    QV_TEXT_ROW("UploadForm", NoLinkInReply, "Sitenin yanıtında görüntünün linki yok."),
    QV_TEXT_ROW("UploadForm", UploadWithdrawn, "Yüklenen görüntü siteden yeniden silindi."),
    QV_TEXT_ROW("UploadForm", UploadLeftOnHost,
                "Yüklenen görüntü sitede kaldı; Linkler sayfasından silebilirsiniz."),
    QV_TEXT_ROW("UploadForm", UploadHostBusy,
                "Görüntü yüklenemedi: site %s beklenmesini istedi, bu süre geçtikten sonra tekrar "
                "deneyiniz."),
    QV_TEXT_ROW("UploadForm", UploadRefused,
                "Görüntü yüklenemedi: site isteği reddetti, tekrar denemek bunu değiştirmez."),
    QV_TEXT_ROW("UploadForm", WaitSeconds, "%d sn"),
    QV_TEXT_ROW("UploadForm", WaitMinutes, "%d dk"),
    QV_TEXT_ROW("UploadForm", RetryBusyNotice, "Site beklemeyi istedi, tekrar deniyor %d / %d"),
    QV_TEXT_ROW("UploadForm", RetryNoLinkNotice, "Yanıtta link yok, tekrar deniyor %d / %d"),
    QV_TEXT_ROW("UploadForm", RetryErrorNotice, "Sunucu hatayla yanıtladı, tekrar deniyor %d / %d"),
    QV_TEXT_ROW("UploadForm", UploadPictureSaved, "Görüntü kayıt klasörüne kaydedildi:\r\n%s"),
    QV_TEXT_ROW("UploadForm", UploadPictureKept, "Görüntü şurada saklanıyor:\r\n%s"),
    QV_TEXT_ROW("UploadForm", UploadMayBeOnline,
                "Görüntünün tamamı gönderildi ama sunucu yanıt vermedi; görüntü sitede olabilir."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFSaved, "Kaydedildi"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFSaveEnding, "Sonlandırılıyor..."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFSavingToMemory, "Belleğe alınıyor..."),
    QV_TEXT_ROW("GIFRecordProcessForm", Saving, "Kaydediliyor..."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFSavedAndUploading, "Kaydedildi ve yükleniyor..."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFSavedAndUploaded, "Kaydedildi ve yüklendi"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFUploading, "Yükleniyor..."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFUploaded, "Yüklendi"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFCanceledUpload, "İnternete yükleme iptal edildi"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFFailedUpload, "İnternete yüklenemedi"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFStartingProcess, "GIF işlenmeye başlanıyor"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFCanceledCurrentProcess, "Geçerli işlem iptal edildi"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFSaveStarting, "Kaydetme işlemi başlıyor"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFEncodingFrame, "Görüntü kareleri kodlanıyor"),
    QV_TEXT_ROW("GIFRecordProcessForm", Capturing, "Kaydediliyor..."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFPaused, "Duraklatıldı"),
    QV_TEXT_ROW("GIFRecordProcessForm", HaveProcessing, "İşleniyor"),
    QV_TEXT_ROW("GIFRecordProcessForm", NoProcessing, "İşlem tamamlandı"),
    QV_TEXT_ROW("GIFRecordProcessForm", ErrorSelectFileInFolder,
                "Dosya klasörde görüntülenemiyor."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFGettingLink, "Link bekleniyor..."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFNotSaved, "Kaydedilemedi"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFSaveFailed, "GIF şu klasöre kaydedilemedi: %s"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFKeptAt,
                "GIF şurada saklanıyor:\r\n%s\r\nİşin satırındaki menüden başka bir yere "
                "kaydedebilir veya yeniden yükleyebilirsiniz."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFSavedAt, "GIF kaydedildi:\r\n%s"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFSavedNotUploaded, "Kaydedildi, yüklenemedi"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFLinkNotKept, "Link geçmişe yazılamadı: %s\r\nLink: %s"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFNoRoomForFrames,
                "Bu kaydı başlatmak için geçici klasörün diskinde yeterli yer yok:\r\n%s\r\n"
                "Gereken: %s, boş: %s\r\nDiskte yer açın veya daha düşük bir kare hızı ya da "
                "daha küçük bir alan seçin."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFStoppedDiskLow,
                "Geçici klasörün diskinde yer azaldığından kayıt erken durduruldu:\r\n%s\r\n"
                "Boş: %s\r\nGIF o ana kadar kaydedilenleri içerir."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFRoomForSeconds, "yaklaşık %s saniyelik yer var"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFKeptEarlier, "Önceki çalışmadan saklandı"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFCloseDuringJob,
                "Bir GIF işi sürüyor. Pencere kapatılırsa kodlanan bir GIF tamamlanıp kayıt "
                "klasörüne kaydedilir; süren bir yükleme ise iptal edilir ve pencere, GIF'i "
                "saklanmış olarak açık kalır.\r\nPencere kapatılsın mı?"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFStoppedFramesNotWritten,
                "Bir kare geçici klasöre yazılamadığından kayıt erken "
                "durduruldu:\r\n%s\r\n%s\r\nGIF o ana kadar kaydedilenleri içerir."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFStoppedMemoryLow,
                "GIF'i yapacak bellek azaldığından kayıt erken durduruldu (GIF için bellek: "
                "%s).\r\nGIF o ana kadar kaydedilenleri içerir. Daha kısa bir süre, daha küçük bir "
                "alan ya da çıkış boyutu seçin."),
    QV_TEXT_ROW(
        "GIFRecordProcessForm", GIFStoppedNoMemory,
        "Bellek yetmediğinden kayıt erken durduruldu.\r\nGIF o ana kadar kaydedilenleri içerir."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFFramesLost,
                "Kaydın %d karesi geçici klasörden geri okunamadığından GIF'e alınamadı; "
                "yerlerinde bir önceki kare gösterilir:\r\n%s"),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFOutOfMemoryPart,
                "GIF yapılırken bellek yetmedi: GIF kaydın ilk %d karesini içerir (kayıtta %d kare "
                "vardı)."),
    QV_TEXT_ROW("GIFRecordProcessForm", GIFNoMemoryToSave, "GIF'i yazmak için yeterli bellek yok."),
    QV_TEXT_ROW("GIFCaptureMain", SelectAreaGIF, "Lütfen kayıt için alan seçin"),
    QV_TEXT_ROW("DrawTextForm", MissingInputText, "Lütfen Metin Girin."),
    QV_TEXT_ROW("DrawTextForm", MissingInputCaption, "Eksik Giriş!"),
    QV_TEXT_ROW("DrawTextForm", TextTooLarge,
                "Metin bu yazı boyutuyla çok büyük. Lütfen metni kısaltın veya daha küçük bir "
                "yazı boyutu seçin."),
    QV_TEXT_ROW("InfForm", ShortcutIgnored,
                "'%s' Kısayolu başka program tarafından kullanılıyor.\r\nLütfen diğer programı "
                "kapatın veya kısayolu değiştirin."),
    QV_TEXT_ROW("InfForm", ShortcutDuplicate,
                "'%s' Kısayolu bu programın birden fazla komutuna atanmış; yalnızca ilkinde "
                "kullanılıyor.\r\nLütfen ayarlardan kısayollardan birini değiştirin."),
    QV_TEXT_ROW("UpdateNotification", NewVersionNumber, "Yeni sürüm numarası"),
    QV_TEXT_ROW("UpdateDownloadForm", StatusStr, "Durum"),
    QV_TEXT_ROW("UpdateDownloadForm", StatusUploading, "İndiriliyor"),
    QV_TEXT_ROW("UpdateDownloadForm", UpdateDownloadFormCaption, "Yeni Sürüm İndiriliyor"),
    QV_TEXT_ROW("UpdateDownloadForm", SetupRefused,
                "İndirilen kurulum dosyası reddedildi ve silindi: %s"),
    QV_TEXT_ROW("UpdateDownloadForm", SetupCannotOpen,
                "dosya açılamadı veya başka bir program ona yazıyor."),
    QV_TEXT_ROW("UpdateDownloadForm", SetupSizeMismatch,
                "boyutu sunucunun bildirdiği boyut değil."),
    QV_TEXT_ROW("UpdateDownloadForm", SetupNotSigned, "dijital imzası yok."),
    QV_TEXT_ROW("UpdateDownloadForm", SetupBadSignature,
                "dijital imzası geçersiz veya dosya imzalandıktan sonra değiştirilmiş."),
    QV_TEXT_ROW("UpdateDownloadForm", SetupUntrusted,
                "imzalayanın sertifikası güvenilir bir kök sertifikaya ulaşmıyor."),
    QV_TEXT_ROW("UpdateDownloadForm", SetupOtherPublisher,
                "beklenen yayıncı tarafından imzalanmamış."),
    QV_TEXT_ROW("UpdateDownloadForm", SetupStartFailed, "Kurulum programı başlatılamadı."),
    QV_TEXT_ROW("Network", NetTimeout, "Sunucu zamanında yanıt vermedi."),
    QV_TEXT_ROW("Network", NetConnectionFailed, "Sunucuyla bağlantı kurulamadı."),
    QV_TEXT_ROW("Network", NetCertificateRefused, "Sunucunun sertifikası reddedildi."),
    QV_TEXT_ROW("Network", NetInvalidReply, "Sunucu geçersiz veya çok büyük bir yanıt gönderdi."),
    QV_TEXT_ROW("Network", NetRedirected, "İstek başka bir adrese yönlendirildi."),
    QV_TEXT_ROW("Network", NetErrorStatus, "Sunucu isteği bir hatayla yanıtladı."),
    QV_TEXT_ROW("Network", NetTooManyRedirects, "İstek çok fazla kez yönlendirildi."),
    QV_TEXT_ROW("Network", NetFileTooLarge,
                "Dosya, sunucunun kabul ettiğinden büyük olduğu için gönderilemedi."),
    QV_TEXT_ROW("Network", SetupDownloadFailed, "Kurulum dosyası indirilemedi."),
    QV_TEXT_ROW("Network", FileErrorCaption, "Quenvarlix - Dosya Hatası"),
    QV_TEXT_ROW("Network", SetupNotTimeValid,
                "yayıncının sertifikasının süresi dolmuş veya henüz geçerli değil."),
};

#undef QV_TEXT_ROW

// Finds the default of the first row with this key, at compile time. A QV_TEXT line whose key has
// no row reaches the throw, which is not allowed in a constant expression, and so stops the build.
// NoUpdate has two rows, and the first, in MainForm, is the one found.
consteval std::string_view DefaultOf(std::string_view key) {
  for (const TMessageTextRow& row : kRows) {
    if (row.Key == key) return row.Default;
  }
  throw "no such message text";
}

// Compares each row with every row, so a key may recur as long as its default is the same.
// NoUpdate does: its MainForm and ControlPnl rows carry the same sentence.
consteval bool RowsAgreeOnDefaults() {
  for (const TMessageTextRow& a : kRows) {
    for (const TMessageTextRow& b : kRows) {
      if (a.Key == b.Key && a.Default != b.Default) return false;
    }
  }
  return true;
}
// Were the defaults to differ, the variable would start with the first row's text, while the reset
// in LoadMessageTexts would leave it with the last row's.
static_assert(RowsAgreeOnDefaults(), "a text loaded twice needs one default");

}  // namespace

// Each variable starts as its default in the table.
#define QV_TEXT(key) std::string key = std::string(DefaultOf(#key))

// The order of these lines is free, since DefaultOf searches by key; the order of kRows decides
// how texts are loaded. The strings are built at program start, so a global in another source file
// must not read them in its own initialiser.
QV_TEXT(SaveFullScreen);
QV_TEXT(SaveSelectedScreen);
// Named after the action offered: the tray item shows this text while silent mode is off, and
// SilentModOff while it is on.
QV_TEXT(SilentModOn);
QV_TEXT(SilentModOff);
QV_TEXT(WarningMsg);
QV_TEXT(DownloadUpgrade);
QV_TEXT(ErrorImgType);
// %s takes the display text of the screenshot hotkey, filled in by the main form for the balloon
// at a silent start.
QV_TEXT(BalloonDesc);
QV_TEXT(SilentBalloon);
QV_TEXT(UploadBusyBalloon);
QV_TEXT(SelectArea);
// Has two rows that write this one variable, so a ControlPnl translation replaces the MainForm
// one, and the MainForm one stands when ControlPnl has none.
QV_TEXT(NoUpdate);
QV_TEXT(NotPreDefinOption);
// The GIF submenu puts a blank and the monitor number after it, so a translation has to read well
// before a number, as in "Ekran 2".
QV_TEXT(DisplayStr);
QV_TEXT(MonitorSettingsSaveDiscError);
QV_TEXT(GlobalFileNotFound);
QV_TEXT(SaveFileError);
QV_TEXT(FileExistsReplace);
QV_TEXT(ScreenCopyFailed);
QV_TEXT(SaveFolderUnusable);
// The first %s is the size of the refused file, the second the largest size allowed.
QV_TEXT(ImageTooLargeToUpload);
// %s is the default folder that is used instead, not the invalid one that was stored.
QV_TEXT(SavePathInvalid);
// Its row belongs to the InfForm section, beside ShortcutIgnored, although it stands among the
// MainForm texts here.
QV_TEXT(ShortcutDuplicate);
QV_TEXT(GlobalErrorTitle);
// Says that the width must be greater than zero. The odd name is also the language key, so
// correcting it would cut off existing translations.
QV_TEXT(WidthCanGreaterThanZero);
QV_TEXT(HeightCanGreaterThanZero);
QV_TEXT(WidthNotGreaterThanScreenW);
QV_TEXT(HeightNotGreaterThanScreenH);
// %d is the largest left position that still fits the width entered, in pixels; TopOutScreen does
// the same for the height.
QV_TEXT(LeftOutScreen);
QV_TEXT(TopOutScreen);
QV_TEXT(SilentOpenLink);
QV_TEXT(SilentEditLink);
QV_TEXT(SilentSaveLink);
QV_TEXT(SilentDelLink);
QV_TEXT(SilentGetLink);
QV_TEXT(SilentNoYetGetLink);
QV_TEXT(SilentDelAllObj);
QV_TEXT(SilentDelAllObjCap);
QV_TEXT(SilentCaption);
QV_TEXT(SilentDelAllObjConfirm);
QV_TEXT(HotkeyInvalidStr);
// States the rule in full: Ctrl, Alt or Win is required, except for keys that type nothing, such
// as Print Screen, Pause or F1 to F24. Shift is not named among the modifiers.
QV_TEXT(HotkeyNeedsModifier);
// The range of 2 to 12 seconds is written into the sentence, not formatted in, so a changed limit
// means changing this default and each translation. InvalidLoopCount does the same with 0 to 100.
QV_TEXT(InvalidRecordTime);
QV_TEXT(InvalidLoopCount);
QV_TEXT(HotkeyAlreadyUsed);
QV_TEXT(SettingsFormName);
QV_TEXT(GridLink);
QV_TEXT(GridTitle);
QV_TEXT(GridDate);
QV_TEXT(OriginalOutputSize);
QV_TEXT(UseColorQuantizationAndDitheringWarning);
QV_TEXT(RemoveDuplicateFrameWarning);
QV_TEXT(MonitorAnyNoSelectedWarning);
QV_TEXT(InvalidOutputSize);
// Names two limits: 1920 x 1080, or 2,073,600 pixels in whatever shape, and 8192 for either side.
// By this wording 8192 x 253 fits with 2,072,576 pixels, while 8192 x 254 is too large with
// 2,080,768.
QV_TEXT(OutputSizeTooLarge);
QV_TEXT(PrimaryScreenHint);
QV_TEXT(ResolutionHint);
QV_TEXT(UpdateCheckFailedMsg);
QV_TEXT(LinkNotDeletable);
QV_TEXT(LinkHistoryUnreadable);
QV_TEXT(LinkDeletedLineKept);
QV_TEXT(ErrorUploadMsg);
QV_TEXT(OutOfService);
// The two %d are the current try and the number of tries, in that order; the three Retry notices
// further down have the same form.
QV_TEXT(ConnectionError);
QV_TEXT(UploadCaption);
QV_TEXT(UploadedCaption);
QV_TEXT(DeleteConnectionError);
QV_TEXT(DeletedImage);
QV_TEXT(NotDeletedImage);
// Tells the user which registry key and which two values, UploadServerHost and ServiceSiteHost, to
// fill in. The names are plain text here, so they have to follow any renaming of the values.
QV_TEXT(NoUploadService);
QV_TEXT(ImageNotOnHost);
QV_TEXT(DeletingImage);
QV_TEXT(DeleteFailed);
QV_TEXT(NoLinkInReply);
QV_TEXT(UploadWithdrawn);
QV_TEXT(UploadLeftOnHost);
// %s takes a finished duration and not a bare number, for example the text WaitSeconds makes,
// where 30 becomes "30 sn".
QV_TEXT(UploadHostBusy);
QV_TEXT(UploadRefused);
QV_TEXT(WaitSeconds);
QV_TEXT(WaitMinutes);
QV_TEXT(RetryBusyNotice);
QV_TEXT(RetryNoLinkNotice);
QV_TEXT(RetryErrorNotice);
QV_TEXT(UploadPictureSaved);
QV_TEXT(UploadPictureKept);
QV_TEXT(UploadMayBeOnline);
QV_TEXT(GIFSaved);
QV_TEXT(GIFSaveEnding);
QV_TEXT(GIFSavingToMemory);
// Has the same default as Capturing, "Kaydediliyor...", which in Turkish covers both saving and
// recording. The two keys let a translation keep them apart.
QV_TEXT(Saving);
QV_TEXT(GIFSavedAndUploading);
QV_TEXT(GIFSavedAndUploaded);
QV_TEXT(GIFUploading);
QV_TEXT(GIFUploaded);
QV_TEXT(GIFCanceledUpload);
QV_TEXT(GIFFailedUpload);
QV_TEXT(GIFStartingProcess);
QV_TEXT(GIFCanceledCurrentProcess);
QV_TEXT(GIFSaveStarting);
QV_TEXT(GIFEncodingFrame);
QV_TEXT(Capturing);
QV_TEXT(GIFPaused);
QV_TEXT(HaveProcessing);
// Despite the name, the text says that the process is complete.
QV_TEXT(NoProcessing);
QV_TEXT(ErrorSelectFileInFolder);
QV_TEXT(GIFGettingLink);
QV_TEXT(GIFNotSaved);
QV_TEXT(GIFSaveFailed);
// Goes further than GIFSaveFailed: %s is the place where the GIF is kept, and the text points to
// the menu of the job's row for saving it elsewhere or uploading it again.
QV_TEXT(GIFKeptAt);
QV_TEXT(GIFSavedAt);
QV_TEXT(GIFSavedNotUploaded);
// The first %s is the reason, the second the link itself, which the user still gets from this
// message although the history could not store it.
QV_TEXT(GIFLinkNotKept);
// Three %s in a fixed order: the temporary folder, the space needed and the space free.
QV_TEXT(GIFNoRoomForFrames);
QV_TEXT(GIFStoppedDiskLow);
QV_TEXT(GIFRoomForSeconds);
QV_TEXT(GIFKeptEarlier);
// Promises what closing does: a GIF being encoded is finished and saved, while a running upload is
// cancelled and the window stays open with its GIF kept. Changes to the closing behaviour have to
// be mirrored here.
QV_TEXT(GIFCloseDuringJob);
QV_TEXT(GIFStoppedFramesNotWritten);
QV_TEXT(GIFStoppedMemoryLow);
QV_TEXT(GIFStoppedNoMemory);
QV_TEXT(GIFFramesLost);
// The first %d counts the frames that made it into the GIF, the second the frames recorded. With
// 40 and 100, the GIF holds the first 40 of 100 frames.
QV_TEXT(GIFOutOfMemoryPart);
QV_TEXT(GIFNoMemoryToSave);
QV_TEXT(SelectAreaGIF);
QV_TEXT(MissingInputText);
QV_TEXT(MissingInputCaption);
QV_TEXT(TextTooLarge);
// Here another program holds the shortcut. ShortcutDuplicate covers a shortcut given to several
// commands of this program, where only the first keeps it.
QV_TEXT(ShortcutIgnored);
QV_TEXT(NewVersionNumber);
QV_TEXT(StatusStr);
// The text says downloading, whatever the name suggests; its section is the update download's.
QV_TEXT(StatusUploading);
QV_TEXT(UpdateDownloadFormCaption);
// %s takes a reason. The default reasons from SetupCannotOpen to SetupOtherPublisher start in
// lower case because they finish this sentence after its colon; SetupStartFailed is a sentence of
// its own.
QV_TEXT(SetupRefused);
QV_TEXT(SetupCannotOpen);
QV_TEXT(SetupSizeMismatch);
QV_TEXT(SetupNotSigned);
QV_TEXT(SetupBadSignature);
QV_TEXT(SetupUntrusted);
QV_TEXT(SetupOtherPublisher);
QV_TEXT(SetupStartFailed);
QV_TEXT(NetTimeout);
QV_TEXT(NetConnectionFailed);
QV_TEXT(NetCertificateRefused);
QV_TEXT(NetInvalidReply);
QV_TEXT(NetRedirected);
QV_TEXT(NetErrorStatus);
QV_TEXT(NetTooManyRedirects);
QV_TEXT(NetFileTooLarge);
QV_TEXT(SetupDownloadFailed);
QV_TEXT(FileErrorCaption);
// Another reason worded to follow SetupRefused, but its row is in the Network section, so a
// translation placed under UpdateDownloadForm is not found.
QV_TEXT(SetupNotTimeValid);
#undef QV_TEXT

// Kept apart from kRows: these texts have no defaults in the table, and LoadMessageTexts fills
// them from the ColorForm section.
TColorLang ColorLangTexts;

// A view of the table itself, valid for the whole run since kRows has static storage. Each row
// also holds the address of its variable, so a reader can get the current text as well as the
// default.
std::span<const TMessageTextRow> MessageTextRows() {
  return kRows;
}

// Resets every text, asks the language for all keys at once, then stores what was found. A blank
// language code returns false and changes nothing; otherwise the result is true, even if the
// language had none of the texts.
bool LoadMessageTexts(TLangManager& lang, const std::function<void()>& afterMainForm) {
  if (IsBlank(lang.LangCode())) return false;
  // Back to the defaults first, so that a text missing from the new language shows its default and
  // not the previous language's text.
  for (const TMessageTextRow& row : kRows) *row.Var = row.Default;
  ColorLangTexts = {};
  const std::pair<std::string_view, std::string*> colorTexts[] = {
      {"BtnOK", &ColorLangTexts.BtnOK},
      {"BtnCancel", &ColorLangTexts.BtnCancel},
      {"BtnClassicSelector", &ColorLangTexts.BtnClassicSelector},
      {"LblNew", &ColorLangTexts.LblNew},
      {"LblOld", &ColorLangTexts.LblOld},
      {"FormCaption", &ColorLangTexts.FormCaption}};
  // One read of the file for all of them: each section's own query would read it whole.
  std::vector<TLangKey> keys;
  for (const TMessageTextRow& row : kRows) keys.push_back({row.Section, row.Key});
  // The colour keys follow the table's keys, so their answers begin at index kRows.size().
  for (const auto& [key, var] : colorTexts) keys.push_back({"ColorForm", key});
  // The code below counts on one answer per key in the order asked, with an empty optional where
  // the language has no such text.
  std::vector<std::optional<std::string>> texts = lang.SelectTexts(keys);
  for (size_t i = 0; i < kRows.size(); ++i) {
    // A missing text leaves the default set above or, for a repeated key, the text its earlier row
    // loaded.
    if (texts[i]) *kRows[i].Var = std::move(*texts[i]);
    // True at the last row of a run of MainForm rows. Those rows stand together in kRows, so this
    // happens once, right after SavePathInvalid; a MainForm row added further down would make the
    // callback run a second time.
    const bool mainFormDone = kRows[i].Section == "MainForm" &&
                              (i + 1 == kRows.size() || kRows[i + 1].Section != "MainForm");
    // At this moment the later sections and the colour texts have not been loaded yet, so the
    // callback can rely on the MainForm texts only.
    if (mainFormDone && afterMainForm) afterMainForm();
  }
  for (size_t i = 0; i < std::size(colorTexts); ++i) {
    if (auto& text = texts[kRows.size() + i]) *colorTexts[i].second = std::move(*text);
  }
  return true;
}

}  // namespace qv
