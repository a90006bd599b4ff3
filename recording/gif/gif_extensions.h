#pragma once
// The GIF89a extensions of a frame, and the registries that map labels and application
// identifiers to the classes that read them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "recording/gif/gif_item.h"

namespace qv {

class TGIFSubImage;
class TGIFExtension;

// What the reader needs to know of an extension class: how to make one, and its ancestry.
struct TGIFExtensionClass {
  const char* ClassName;
  const TGIFExtensionClass* Parent;
  std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage* subImage);  // null when abstract
  bool InheritsFrom(const TGIFExtensionClass& ancestor) const;
};
using TGIFAppExtensionClass = TGIFExtensionClass;

class TGIFExtension : public TGIFItem {
 public:
  static const TGIFExtensionClass Class;

  explicit TGIFExtension(TGIFSubImage* subImage);

  TGIFVersion Version() const override { return gv89a; }
  // The introducer $21 and the label; descendants add their bytes.
  void SaveToStream(TByteStream& stream) override;
  // Reads and checks the introducer and the label; descendants read their bytes.
  void LoadFromStream(TByteStream& stream) override;
  // Called just after an introducer: the class that reads the extension there, null for an
  // unknown label. The stream's position is kept.
  static const TGIFExtensionClass* FindExtensionClass(TByteStream& stream);
  virtual uint8_t ExtensionType() const = 0;
  virtual const TGIFExtensionClass& ClassType() const = 0;
  // A copy owned by another frame.
  virtual std::unique_ptr<TGIFExtension> Clone(TGIFSubImage* subImage) const = 0;
  TGIFSubImage* SubImage() const { return FSubImage; }

 protected:
  TGIFSubImage* FSubImage;
};

struct TGIFGCERec {
  uint8_t BlockSize = 4;
  uint8_t PackedFields = 0;
  uint16_t DelayTime = 0;
  uint8_t TransparentColorIndex = 0;
  uint8_t Terminator = 0;
};

class TGIFGraphicControlExtension final : public TGIFExtension {
 public:
  static constexpr uint8_t Label = 0xF9;
  static const TGIFExtensionClass Class;

  // Becomes the frame's graphic control extension when the frame has none yet.
  explicit TGIFGraphicControlExtension(TGIFSubImage* subImage);
  ~TGIFGraphicControlExtension() override;

  void SaveToStream(TByteStream& stream) override;
  // A short record only warns and keeps what was read.
  void LoadFromStream(TByteStream& stream) override;
  uint8_t ExtensionType() const override { return Label; }
  const TGIFExtensionClass& ClassType() const override { return Class; }
  std::unique_ptr<TGIFExtension> Clone(TGIFSubImage* subImage) const override;

  uint16_t Delay() const { return FGCExtension.DelayTime; }
  void SetDelay(uint16_t value) { FGCExtension.DelayTime = value; }
  bool Transparent() const { return FGCExtension.PackedFields & 0x01; }
  void SetTransparent(bool value);
  uint8_t TransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
  // An index beyond the frame's active colour map warns and stores 0.
  void SetTransparentColorIndex(uint8_t value);
  TColor TransparentColor();
  // Adds the colour to the frame's active colour map unless it is there.
  void SetTransparentColor(TColor color);
  bool UserInput() const { return FGCExtension.PackedFields & 0x02; }
  void SetUserInput(bool value);
  TDisposalMethod Disposal() const {
    return static_cast<TDisposalMethod>((FGCExtension.PackedFields >> 2) & 0x07);
  }
  void SetDisposal(TDisposalMethod value);

  const TGIFGCERec& Record() const { return FGCExtension; }
  TGIFGCERec& Record() { return FGCExtension; }

 private:
  TGIFGCERec FGCExtension;
};

struct TGIFPlainTextExtensionRec {
  uint8_t BlockSize = 12;
  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t CellWidth = 0;
  uint8_t CellHeight = 0;
  uint8_t TextFGColorIndex = 0;
  uint8_t TextBGColorIndex = 0;
};

class TGIFTextExtension final : public TGIFExtension {
 public:
  static constexpr uint8_t Label = 0x01;
  static const TGIFExtensionClass Class;

  explicit TGIFTextExtension(TGIFSubImage* subImage) : TGIFExtension(subImage) {}

  void SaveToStream(TByteStream& stream) override;
  void LoadFromStream(TByteStream& stream) override;
  uint8_t ExtensionType() const override { return Label; }
  const TGIFExtensionClass& ClassType() const override { return Class; }
  std::unique_ptr<TGIFExtension> Clone(TGIFSubImage* subImage) const override;

  uint16_t Left() const { return FPlainTextExtension.Left; }
  void SetLeft(uint16_t value) { FPlainTextExtension.Left = value; }
  uint16_t Top() const { return FPlainTextExtension.Top; }
  void SetTop(uint16_t value) { FPlainTextExtension.Top = value; }
  uint16_t GridWidth() const { return FPlainTextExtension.Width; }
  void SetGridWidth(uint16_t value) { FPlainTextExtension.Width = value; }
  uint16_t GridHeight() const { return FPlainTextExtension.Height; }
  void SetGridHeight(uint16_t value) { FPlainTextExtension.Height = value; }
  uint8_t CharWidth() const { return FPlainTextExtension.CellWidth; }
  void SetCharWidth(uint8_t value) { FPlainTextExtension.CellWidth = value; }
  uint8_t CharHeight() const { return FPlainTextExtension.CellHeight; }
  void SetCharHeight(uint8_t value) { FPlainTextExtension.CellHeight = value; }
  uint8_t ForegroundColorIndex() const { return FPlainTextExtension.TextFGColorIndex; }
  void SetForegroundColorIndex(uint8_t value) { FPlainTextExtension.TextFGColorIndex = value; }
  uint8_t BackgroundColorIndex() const { return FPlainTextExtension.TextBGColorIndex; }
  void SetBackgroundColorIndex(uint8_t value) { FPlainTextExtension.TextBGColorIndex = value; }
  TColor ForegroundColor();
  TColor BackgroundColor();
  const TGIFStrings& Text() const { return FText; }
  void SetText(const TGIFStrings& value) { FText = value; }

  const TGIFPlainTextExtensionRec& Record() const { return FPlainTextExtension; }
  TGIFPlainTextExtensionRec& Record() { return FPlainTextExtension; }

 private:
  TGIFStrings FText;
  TGIFPlainTextExtensionRec FPlainTextExtension;
};

class TGIFCommentExtension final : public TGIFExtension {
 public:
  static constexpr uint8_t Label = 0xFE;
  static const TGIFExtensionClass Class;

  explicit TGIFCommentExtension(TGIFSubImage* subImage) : TGIFExtension(subImage) {}

  void SaveToStream(TByteStream& stream) override;
  void LoadFromStream(TByteStream& stream) override;
  uint8_t ExtensionType() const override { return Label; }
  const TGIFExtensionClass& ClassType() const override { return Class; }
  std::unique_ptr<TGIFExtension> Clone(TGIFSubImage* subImage) const override;

  TGIFStrings& Text() { return FText; }
  const TGIFStrings& Text() const { return FText; }

 private:
  TGIFStrings FText;
};

struct TGIFApplicationRec {
  char Identifier[8] = {};
  char Authentication[3] = {};
  friend bool operator==(const TGIFApplicationRec&, const TGIFApplicationRec&) = default;
};
TGIFApplicationRec MakeApplicationRec(const char (&identAndAuth)[12]);

class TGIFApplicationExtension : public TGIFExtension {
 public:
  static constexpr uint8_t Label = 0xFF;
  static const TGIFExtensionClass Class;

  explicit TGIFApplicationExtension(TGIFSubImage* subImage) : TGIFExtension(subImage) {}

  void SaveToStream(TByteStream& stream) override;
  void LoadFromStream(TByteStream& stream) override;
  uint8_t ExtensionType() const override { return Label; }

  // Up to the first zero byte.
  std::string Identifier() const;
  std::string Authentication() const;
  // The first 8 (or 3) characters, padded with blanks.
  void SetIdentifier(const std::string& value);
  void SetAuthentication(const std::string& value);
  const TGIFApplicationRec& Ident() const { return FIdent; }
  TGIFApplicationRec& Ident() { return FIdent; }

  static void RegisterExtension(const TGIFApplicationRec& eIdent,
                                const TGIFAppExtensionClass& eClass);
  // Self's choice of class for the application extension whose block size byte is next in
  // Stream; moves the stream past the identifier when it chooses another class.
  static const TGIFAppExtensionClass* FindSubExtension(const TGIFAppExtensionClass& self,
                                                       TByteStream& stream);

 protected:
  // The data sub-blocks after the identifier, with their terminator.
  virtual void WriteDataBlocks(TByteStream& stream) = 0;
  virtual void ReadDataBlocks(TByteStream& stream) = 0;

  TGIFApplicationRec FIdent;
};

class TGIFAppExtNSLoop final : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClass Class;

  explicit TGIFAppExtNSLoop(TGIFSubImage* subImage);

  const TGIFExtensionClass& ClassType() const override { return Class; }
  std::unique_ptr<TGIFExtension> Clone(TGIFSubImage* subImage) const override;

  // 0 loops forever.
  uint16_t Loops() const { return FLoops; }
  void SetLoops(uint16_t value) { FLoops = value; }
  uint32_t BufferSize() const { return FBufferSize; }
  void SetBufferSize(uint32_t value) { FBufferSize = value; }

 protected:
  void WriteDataBlocks(TByteStream& stream) override;
  void ReadDataBlocks(TByteStream& stream) override;

 private:
  uint16_t FLoops = 0;
  uint32_t FBufferSize = 0;
};

// One data sub-block of 1..255 bytes.
class TGIFBlock {
 public:
  explicit TGIFBlock(uint8_t size) : FSize(size), FData(size, 0) {}

  uint8_t Size() const { return FSize; }
  uint8_t* Data() { return FData.data(); }
  const uint8_t* Data() const { return FData.data(); }
  void SaveToStream(TByteStream& stream) const;
  void LoadFromStream(TByteStream& stream);

 private:
  uint8_t FSize;
  std::vector<uint8_t> FData;
};

class TGIFUnknownAppExtension final : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClass Class;

  explicit TGIFUnknownAppExtension(TGIFSubImage* subImage) : TGIFApplicationExtension(subImage) {}

  const TGIFExtensionClass& ClassType() const override { return Class; }
  std::unique_ptr<TGIFExtension> Clone(TGIFSubImage* subImage) const override;

  std::vector<std::unique_ptr<TGIFBlock>>& Blocks() { return FBlocks; }

 protected:
  void WriteDataBlocks(TByteStream& stream) override;
  void ReadDataBlocks(TByteStream& stream) override;

 private:
  std::vector<std::unique_ptr<TGIFBlock>> FBlocks;
};

// An extension whose label no registered class reads (a frame name, for one): kept with its
// label and data sub-blocks, so that it is written back as it was read.
class TGIFUnknownExtension final : public TGIFExtension {
 public:
  static const TGIFExtensionClass Class;

  explicit TGIFUnknownExtension(TGIFSubImage* subImage, uint8_t label = 0)
      : TGIFExtension(subImage), FLabel(label) {}

  void SaveToStream(TByteStream& stream) override;
  // Takes the label it finds.
  void LoadFromStream(TByteStream& stream) override;
  uint8_t ExtensionType() const override { return FLabel; }
  const TGIFExtensionClass& ClassType() const override { return Class; }
  std::unique_ptr<TGIFExtension> Clone(TGIFSubImage* subImage) const override;

  std::vector<std::unique_ptr<TGIFBlock>>& Blocks() { return FBlocks; }

 private:
  uint8_t FLabel;
  std::vector<std::unique_ptr<TGIFBlock>> FBlocks;
};

// Extension labels to classes; the last-added entry for a label wins.
class TExtensionList {
 public:
  void Add(uint8_t eLabel, const TGIFExtensionClass& eClass);
  const TGIFExtensionClass* FindExt(uint8_t eLabel) const;
  // Every entry whose class is eClass or derives from it.
  void Remove(const TGIFExtensionClass& eClass);

 private:
  std::vector<std::pair<uint8_t, const TGIFExtensionClass*>> FEntries;
};

// Application identifiers (all 11 bytes) to classes; the last-added entry wins.
class TAppExtensionList {
 public:
  void Add(const TGIFApplicationRec& eIdent, const TGIFAppExtensionClass& eClass);
  const TGIFAppExtensionClass* FindExt(const TGIFApplicationRec& eIdent) const;
  void Remove(const TGIFAppExtensionClass& eClass);

 private:
  std::vector<std::pair<TGIFApplicationRec, const TGIFAppExtensionClass*>> FEntries;
};

// Made on first use with the module's own classes.
TExtensionList& ExtensionList();
TAppExtensionList& AppExtensionList();

}  // namespace qv
